// The open conversation's header and timeline with their styles: a chunk of its own that loads
// when the first conversation opens, not with the chat list at sign-in.
import './timeline.css';

export { ConversationHeader } from './conversation-header';
export { ConversationTimeline } from './conversation-timeline';
