// Small valid answers of the service for tests; each call returns a fresh object to edit freely.

export function userSummaryJson(): Record<string, unknown> {
  return { id: 'u1', username: 'aziz', displayName: 'Aziz', avatarUrl: null };
}

export function viewerJson(): Record<string, unknown> {
  return {
    id: 'u1',
    phone: '+998901234567',
    username: 'aziz',
    displayName: 'Aziz',
    bio: null,
    avatarUrl: null,
    avatarBlurhash: null,
    locale: 'UZ',
    profileVisibility: 'PUBLIC',
    isVerified: false,
    isOfficial: false,
    isModerator: false,
    isSuperAdmin: false,
    lastSeenAt: null,
  };
}

export function sessionTokensJson(): Record<string, unknown> {
  return { accessToken: 'a', refreshToken: 'r', expiresIn: 900, refreshExpiresAt: null };
}

export function bootstrapJson(): Record<string, unknown> {
  return {
    viewer: viewerJson(),
    unread: { conversations: 0, messages: 0, mentions: 0, requests: 0 },
    compatibility: {
      compatible: true,
      minimumVersion: '0.1.0',
      latestVersion: '0.3.1',
      updateMode: 'none',
      downloadUrl: null,
    },
    runtime: {
      serverTime: '2024-02-29T10:00:00Z',
      realtimePath: '/realtime',
      maxUploadBytes: 67108864,
      features: ['messaging', 'calls'],
    },
  };
}

export function messageJson(): Record<string, unknown> {
  return {
    id: 'm1',
    conversationId: 'c1',
    seq: '42',
    type: 'TEXT',
    body: 'Salom',
    sender: userSummaryJson(),
    senderBusiness: null,
    attachments: [],
    replyTo: null,
    threadRootId: null,
    reactions: [],
    stats: { reactions: 0, replies: 0, attachments: 0 },
    isEdited: false,
    isDeleted: false,
    isPinned: false,
    viewer: { isAuthor: true, canDelete: true },
    clientNonce: null,
    createdAt: '2024-02-29T10:00:00Z',
    editedAt: null,
  };
}

export function deliveryOrderJson(): Record<string, unknown> {
  const point = { lat: 41.3, lng: 69.2, address: 'Chilonzor 1', note: null };
  return {
    id: 'd1',
    code: 'D-1',
    status: 'SEARCHING',
    source: 'DISPATCHER',
    origin: { type: 'DISPATCHER', id: null, label: null },
    route: { pickup: point, dropoff: null, distanceM: 0, durationS: 0 },
    parcel: {
      size: null,
      description: null,
      weightG: null,
      declaredValueTiyin: null,
      sender: { name: null, phone: null },
      recipient: { name: 'Olim', phone: '+998901112233' },
    },
    fare: { quotedTiyin: 1500000, finalTiyin: null, currency: 'UZS', paymentMethod: 'CASH' },
    orderer: {
      id: 'u2',
      displayName: 'Olim',
      username: null,
      phone: '+998901112233',
      avatarUrl: null,
    },
    courier: null,
    restaurant: null,
    issueSummary: { open: 0, total: 0, latestReason: null },
    timeline: {
      assignedAt: null,
      arrivedAt: null,
      startedAt: null,
      completedAt: null,
      cancelledAt: null,
    },
    actions: ['ASSIGN'],
    createdAt: '2024-02-29T10:00:00Z',
    updatedAt: '2024-02-29T10:00:00Z',
  };
}

export function taxiTripJson(): Record<string, unknown> {
  const point = { lat: 41.3, lng: 69.2, address: 'Chilonzor 1', note: null };
  return {
    id: 't1',
    code: 'T-1',
    status: 'SEARCHING',
    source: 'DISPATCHER',
    dispatchMode: 'AUTO',
    vehicleClass: 'ECONOMY',
    passengerCount: null,
    route: { pickup: point, dropoff: null, distanceM: 5900, durationS: 600 },
    fare: {
      baseTiyin: 500000,
      distanceTiyin: 0,
      timeTiyin: 0,
      surchargeTiyin: 0,
      quotedTiyin: 500000,
      finalTiyin: null,
      cancellationFeeTiyin: 0,
      currency: 'UZS',
      paymentMethod: 'CASH',
    },
    deposit: { amountTiyin: null, capturedTiyin: null, status: null },
    customer: {
      id: 'u2',
      displayName: 'Olim',
      username: null,
      phone: '+998901112233',
      contactPhone: null,
      avatarUrl: null,
    },
    driver: null,
    offerSummary: { active: 0, total: 0, lowestTiyin: null },
    cancellation: { by: null, reasonId: null, note: null },
    issueSummary: { open: 0, total: 0, latestReason: null },
    timeline: {
      scheduledAt: null,
      expiresAt: null,
      assignedAt: null,
      arrivedAt: null,
      startedAt: null,
      completedAt: null,
      cancelledAt: null,
    },
    actions: ['ASSIGN'],
    createdAt: '2024-02-29T10:00:00Z',
    updatedAt: '2024-02-29T10:00:00Z',
  };
}
