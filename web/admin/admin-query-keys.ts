// The admin workspace's cache keys. The users list sits one level below the counts' neighbour,
// so a search for the word "counts" can never share the counts' entry.

export const adminKeys = {
  all: ['admin'] as const,
  reports: ['admin', 'reports'] as const,
  reportCounts: ['admin', 'reports', 'counts'] as const,
  reportList: (status: string) => ['admin', 'reports', 'list', status] as const,
  report: (reportId: string) => ['admin', 'report', reportId] as const,
  reportDetails: ['admin', 'report'] as const,
  users: ['admin', 'users'] as const,
  userCounts: ['admin', 'users', 'counts'] as const,
  userList: (search: string) => ['admin', 'users', 'list', search] as const,
  user: (userId: string) => ['admin', 'user', userId] as const,
  userDetails: ['admin', 'user'] as const,
  drivers: ['admin', 'drivers'] as const,
  driverCounts: ['admin', 'drivers', 'counts'] as const,
  driverList: (status: string, search: string) =>
    ['admin', 'drivers', 'list', status, search] as const,
  driver: (driverId: string) => ['admin', 'driver', driverId] as const,
  driverDetails: ['admin', 'driver'] as const,
  staff: ['admin', 'staff'] as const,
  staffList: (search: string) => ['admin', 'staff', search] as const,
  operationsStaff: ['admin', 'operations-staff'] as const,
  operationsStaffList: (search: string) => ['admin', 'operations-staff', search] as const,
  flags: ['admin', 'flags'] as const,
  campaigns: ['admin', 'campaigns'] as const,
  banners: ['admin', 'banners'] as const,
} as const;
