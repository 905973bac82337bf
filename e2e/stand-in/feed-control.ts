// The feed's control hook for suites, apart from the routes so a suite need not load them.

/** Adds `count` generated posts through the stand-in's control interface at `url`. */
export async function addFeedPosts(
  url: string,
  count: number,
  type: 'TEXT' | 'VIDEO' = 'TEXT',
): Promise<void> {
  const response = await fetch(`${url}/__control/feed/posts`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ count, type }),
  });
  if (!response.ok) throw new Error(`stand-in feed posts: ${String(response.status)}`);
}
