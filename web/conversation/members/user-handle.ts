// How a member or a search result is named under the display name.
import type { UserSummary } from '../../service/types';

const NO_USERNAME_TEXT = 'Tavlo foydalanuvchisi';

export function userHandle(user: UserSummary): string {
  return user.username === null ? NO_USERNAME_TEXT : `@${user.username}`;
}
