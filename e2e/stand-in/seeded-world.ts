// A fresh world with every part of the stand-in joined in: the chat list's, the timeline's and the
// settings' say in its records, and the seeds of the activity, the call history and the message
// rows' demo.
import { seedActivity } from './activity';
import { seedCallHistory } from './call-history';
import { chatOverlay, chatProfileOverlay } from './chats';
import { seedMessageRowDemo } from './message-row';
import { profileLinksJson } from './settings-routes';
import { readerSummary, seedTimelineHistory, timelineBook } from './timeline';
import { VIEWER_ID, World } from './world';

/** `mediaQuery` is added to every link of the media demo. */
export function seededWorld(origin = '', mediaQuery = ''): World {
  return new World(origin, mediaQuery, {
    seedHistory: (world) => {
      seedTimelineHistory(world, VIEWER_ID);
    },
    seedAfterMessages: (world) => {
      seedMessageRowDemo(world, VIEWER_ID);
      seedActivity(world);
      seedCallHistory(world, VIEWER_ID);
    },
    reader: readerSummary,
    profile: chatProfileOverlay,
    profileLinks: profileLinksJson,
    conversation: chatOverlay,
    role: (world, conversationId, userId) =>
      timelineBook(world).role(world, conversationId, userId),
  });
}
