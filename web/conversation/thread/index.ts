export { ThreadPane, type ThreadComposerProps, type ThreadPaneProps } from './thread-pane';
export { threadNextPageParam, threadQueryOptions, threadReplies } from './thread-query';
