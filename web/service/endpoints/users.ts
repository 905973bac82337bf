import { apiRequest } from '../http';
import {
  pageOf,
  UserProfileSchema,
  UserSummarySchema,
  type Page,
  type UserProfile,
  type UserSummary,
} from '../types';
import { apiPath } from './path';

export async function searchUsers(query: string, signal?: AbortSignal): Promise<Page<UserSummary>> {
  return apiRequest('/users/search', {
    query: { q: query, limit: 20 },
    signal,
    schema: pageOf(UserSummarySchema),
  });
}

export async function getUserProfile(userId: string): Promise<UserProfile> {
  return apiRequest(apiPath`/users/${userId}`, { schema: UserProfileSchema });
}
