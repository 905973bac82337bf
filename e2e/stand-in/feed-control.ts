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

/** The next publishes store their post and then drop the connection without an answer. */
export async function dropFeedPublishes(url: string, count: number): Promise<void> {
  const response = await fetch(`${url}/__control/feed/faults`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ faults: Array.from({ length: count }, () => 'drop') }),
  });
  if (!response.ok) throw new Error(`stand-in feed faults: ${String(response.status)}`);
}

/** The posts publishing created, oldest first. */
export async function publishedPosts(
  url: string,
): Promise<{ id: string; body: string | null; mediaIds: string[] }[]> {
  const response = await fetch(`${url}/__control/feed/published`);
  if (!response.ok) throw new Error(`stand-in feed published: ${String(response.status)}`);
  return (
    (await response.json()) as { data: { id: string; body: string | null; mediaIds: string[] }[] }
  ).data;
}

/** The next comments are stored, then the connection is dropped without an answer. */
export async function dropFeedComments(url: string, count: number): Promise<void> {
  const response = await fetch(`${url}/__control/feed/comment-faults`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ faults: Array.from({ length: count }, () => 'drop') }),
  });
  if (!response.ok) throw new Error(`stand-in feed comment faults: ${String(response.status)}`);
}

/** A post's comments at the stand-in, oldest first. */
export async function feedComments(
  url: string,
  postId: string,
): Promise<{ id: string; authorId: string; body: string }[]> {
  const response = await fetch(
    `${url}/__control/feed/comments?postId=${encodeURIComponent(postId)}`,
  );
  if (!response.ok) throw new Error(`stand-in feed comments: ${String(response.status)}`);
  return ((await response.json()) as { data: { id: string; authorId: string; body: string }[] })
    .data;
}
