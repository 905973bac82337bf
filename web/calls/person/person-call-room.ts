// The media side of a one-to-one call: the call-media part, loaded on the first call, and the one
// media room the call is in at a time. A room that has been let go is never heard from again.
import { INITIAL_CALL_MEDIA_SNAPSHOT, type CallMediaSnapshot } from '../media/call-media-snapshot';
import type { PersonCallMedia, PersonCallRoom } from '../shared/session-media';

function ignore(): undefined {
  return undefined;
}

export interface RoomEvents {
  readonly onSnapshot: (snapshot: CallMediaSnapshot) => void;
  readonly onLost: () => void;
}

export class PersonCallRoomSlot {
  private media: PersonCallMedia | null = null;
  private room: PersonCallRoom | null = null;

  constructor(
    private readonly loadMedia: () => Promise<PersonCallMedia>,
    private readonly events: RoomEvents,
  ) {}

  /** The room the call is in, if any. */
  get current(): PersonCallRoom | null {
    return this.room;
  }

  /** What the screen shows of the media with no room. */
  get emptySnapshot(): CallMediaSnapshot {
    return this.media?.initialSnapshot ?? INITIAL_CALL_MEDIA_SNAPSHOT;
  }

  async load(): Promise<PersonCallMedia> {
    this.media ??= await this.loadMedia();
    return this.media;
  }

  /** A new room in the slot; only the slot's current room reaches the events. */
  open(media: PersonCallMedia): PersonCallRoom {
    const room = media.createRoom(
      (snapshot) => {
        if (this.room === room) this.events.onSnapshot(snapshot);
      },
      () => {
        if (this.room === room) this.events.onLost();
      },
    );
    this.room = room;
    return room;
  }

  holds(room: PersonCallRoom): boolean {
    return this.room === room;
  }

  /** Lets the room go and disconnects it. */
  drop(): void {
    const room = this.room;
    this.room = null;
    if (room !== null) room.disconnect().catch(ignore);
  }
}
