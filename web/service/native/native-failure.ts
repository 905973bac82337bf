// The failures of native commands, apart from the bridge so that code outside the native seam can
// tell them without importing the bridge.

/** A native failure: the message is the shell's own text, shown to the user as it stands. */
export class NativeCommandError extends Error {
  constructor(
    message: string,
    readonly command: string,
    options?: ErrorOptions,
  ) {
    super(message, options);
    this.name = 'NativeCommandError';
  }
}

/** An answer not of the shape the client relies on; the shell may still hold what it named. */
export class UnexpectedAnswerError extends NativeCommandError {
  constructor(command: string) {
    super(`unexpected answer to ${command}`, command);
    this.name = 'UnexpectedAnswerError';
  }
}

/** The failure of a command whose answer is not of the shape the client relies on. */
export function unexpectedAnswer(command: string): NativeCommandError {
  return new UnexpectedAnswerError(command);
}
