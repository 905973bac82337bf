// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { GroupCallRequest } from '../shared/call-requests';
import {
  groupCallQueryFromAddress,
  groupCallWindowOptions,
  groupCallWindowUrl,
} from './group-call-window-options';

describe('groupCallQueryFromAddress', () => {
  const base = 'callWindow=group&conversationId=c-oila&name=Oila&kind=VIDEO';
  it.each([
    [
      'a start',
      `?${base}&action=start`,
      { action: 'start', conversationId: 'c-oila', name: 'Oila', kind: 'VIDEO' },
    ],
    [
      'a join with its call',
      `?${base}&action=join&callId=gc-1`,
      { action: 'join', conversationId: 'c-oila', name: 'Oila', kind: 'VIDEO', callId: 'gc-1' },
    ],
    ['a join without a call', `?${base}&action=join`, null],
    ['a join with an empty call', `?${base}&action=join&callId=`, null],
    ['no action', `?${base}`, null],
    ['an unknown action', `?${base}&action=end`, null],
    [
      'a lower-case kind',
      '?callWindow=group&conversationId=c&name=N&kind=video&action=start',
      null,
    ],
    ['no kind', '?callWindow=group&conversationId=c&name=N&action=start', null],
    ['an empty name', '?callWindow=group&conversationId=c&name=&kind=AUDIO&action=start', null],
    ['no conversation', '?callWindow=group&name=N&kind=AUDIO&action=start', null],
    [
      'the one-to-one window',
      '?callWindow=person&conversationId=c&name=N&kind=AUDIO&action=start',
      null,
    ],
    ['nothing at all', '', null],
  ])('%s', (_name, search, expected) => {
    expect(groupCallQueryFromAddress(search)).toEqual(expected);
  });

  it('reads back what the launcher writes, names with spaces and apostrophes included', () => {
    const request: GroupCallRequest = {
      action: 'join',
      conversationId: 'c-oila',
      name: "Do'stlar & qo'shnilar",
      callId: 'gc-9',
      kind: 'AUDIO',
      token: 't-1',
    };
    const url = groupCallWindowUrl(request);
    expect(groupCallQueryFromAddress(url.slice(url.indexOf('?')))).toEqual({
      action: 'join',
      conversationId: 'c-oila',
      name: "Do'stlar & qo'shnilar",
      callId: 'gc-9',
      kind: 'AUDIO',
    });
  });
});

describe('groupCallWindowOptions', () => {
  it('titles, sizes and centres the window, shown at once', () => {
    const options = groupCallWindowOptions({
      action: 'start',
      conversationId: 'c-oila',
      name: 'Oila',
      kind: 'VIDEO',
      token: 't-1',
    });
    expect(options).toMatchObject({
      label: 'group-call',
      title: 'Tavlo · Oila',
      width: 1020,
      height: 720,
      minWidth: 640,
      minHeight: 480,
      center: true,
      resizable: true,
      visible: true,
    });
    expect(options.url).toBe(
      '/?callWindow=group&action=start&conversationId=c-oila&name=Oila&kind=VIDEO',
    );
  });
});
