// The signed-in program keeps running: 30 s after sign-in it is still there, its window still
// answers, and it has printed nothing (the program prints only its own fatal reports).
import { describe, expect, it } from 'vitest';
import { SIGNED_IN_SHELL, useStandIn, useTavlo } from './tavlo';

const standIn = useStandIn();
const tavlo = useTavlo();

const STAY_UP_MS = 30_000;
const CHECK_INTERVAL_MS = 500;

describe('staying up', () => {
  it('is still running 30 s after sign-in and has printed nothing', async () => {
    const app = await tavlo.launch(standIn());
    await app.signIn();
    // Used a little, as a user would, and then left alone.
    await app.page.clickButton('Fayllar');
    await app.page.clickButton('Chat');

    // Watched all along, so a crash fails at once with what the program said.
    const until = Date.now() + STAY_UP_MS;
    while (Date.now() < until) {
      if (!app.alive()) throw new Error(`the program ended:\n${await app.output()}`);
      await new Promise((resolve) => setTimeout(resolve, CHECK_INTERVAL_MS));
    }

    expect(app.alive()).toBe(true);
    await app.page.waitFor(SIGNED_IN_SHELL);
    await app.page.clickButton('Bosh sahifa');
    await app.page.waitFor('.desktop-page h1', 'Salom, Aziz.');
    expect(await app.output()).toBe('');
  });
});
