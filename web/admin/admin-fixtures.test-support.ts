// Answers of the admin endpoints as the service sends them, for the admin tests.

export function campaignJson(change: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    id: 'ad-1',
    surface: 'STORY',
    position: 1,
    advertiserName: 'Korzinka',
    headline: 'Hafta oxiri chegirmalari',
    ctaLabel: 'Xarid qilish',
    ctaKind: 'EXTERNAL',
    ctaValue: 'https://korzinka.uz',
    advertiserIsVerified: true,
    showInStories: true,
    showInReels: false,
    isActive: true,
    body: null,
    mediaId: 'm-ad-1',
    startsAt: null,
    endsAt: null,
    media: { id: 'm-ad-1', kind: 'IMAGE', url: 'https://cdn.tavlo.uz/ad-1.jpg', thumbUrl: null },
    chrome: 'standard',
    stats: {
      impressions: 1200,
      clicks: 48,
      completions: 310,
      dismissals: 12,
      averageDwellMs: null,
    },
    ...change,
  };
}

export function bannerJson(change: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    id: 'bn-1',
    title: 'Bahorgi bozor',
    theme: 'teal',
    ctaKind: 'NONE',
    placement: 'MARKET_HOME',
    eyebrow: 'YANGI',
    subtitle: "Mahalliy do'konlardan",
    mediaId: null,
    ctaLabel: null,
    ctaValue: null,
    startsAt: null,
    endsAt: null,
    media: null,
    position: 0,
    isActive: true,
    ...change,
  };
}

export function operatorJson(change: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    id: 'u-jasur',
    displayName: 'Jasur Toshmatov',
    username: 'jasur_t',
    phone: '+998901112233',
    operationsRole: 'TAXI',
    ...change,
  };
}
