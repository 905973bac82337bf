// Operations of one composer scope run one after another, each after the previous one settled
// (succeeded or failed); different scopes do not wait for each other.

type Tail = Promise<unknown>;

export class ScopeChain {
  private readonly tails = new Map<string, Tail>();

  run<T>(scope: string, operation: () => Promise<T>): Promise<T> {
    const previous = this.tails.get(scope) ?? Promise.resolve();
    const result = previous.then(operation, operation);
    const tail = result.then(
      () => undefined,
      () => undefined,
    );
    this.tails.set(scope, tail);
    void tail.then(() => {
      // Only the last operation of the scope removes the entry; a later one has replaced it.
      if (this.tails.get(scope) === tail) this.tails.delete(scope);
    });
    return result;
  }

  /** Scopes with an operation still queued or running. */
  get busyScopes(): number {
    return this.tails.size;
  }
}
