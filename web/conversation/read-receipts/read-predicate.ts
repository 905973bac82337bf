// Whether the viewer's own message has been read, from the other members' read positions.
import { isSeqText, type Member } from '../../service/types';

export type ReadMember = Pick<Member, 'lastReadSeq'> & { readonly user: { readonly id: string } };

/** One member who read far enough marks the message read for everybody in a group. */
export function createReadPredicate(
  members: readonly ReadMember[],
  viewerId: string | null | undefined,
): (seq: string) => boolean {
  if (viewerId === null || viewerId === undefined || viewerId === '') return () => false;
  let furthest: bigint | null = null;
  for (const member of members) {
    if (member.user.id === viewerId || !isSeqText(member.lastReadSeq)) continue;
    const value = BigInt(member.lastReadSeq);
    if (furthest === null || value > furthest) furthest = value;
  }
  if (furthest === null) return () => false;
  const reached = furthest;
  return (seq) => isSeqText(seq) && reached >= BigInt(seq);
}
