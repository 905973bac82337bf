// Control hooks of the stand-in's admin side, for the suites and the benchmark.

async function control(url: string, path: string, body: unknown): Promise<unknown> {
  const response = await fetch(`${url}/__control/admin/${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`stand-in control admin/${path}: ${response.status}`);
  return ((await response.json()) as { data?: unknown }).data;
}

/** Makes a user a super administrator or takes it away; the seeded viewer when none is named. */
export function setSuperAdmin(url: string, isSuperAdmin: boolean, userId = 'u-aziz') {
  return control(url, 'super-admin', { userId, isSuperAdmin });
}

/** Adds this many pending reports. */
export function seedReports(url: string, count: number) {
  return control(url, 'seed-reports', { count });
}
