// The composer's public module: what other features reuse of it.
export * from './attachments';
