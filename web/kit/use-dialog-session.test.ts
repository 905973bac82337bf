import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { useDialogSession } from './use-dialog-session';

describe('useDialogSession', () => {
  it('gives every opening a new id', () => {
    const { result } = renderHook(() => useDialogSession<string>());
    expect(result.current.session).toBeNull();

    act(() => {
      result.current.open('a');
    });
    expect(result.current.session).toEqual({ id: 1, value: 'a' });
    act(() => {
      result.current.open('a');
    });
    expect(result.current.session).toEqual({ id: 2, value: 'a' });
  });

  it('ignores a late dismiss from a dialog that a newer opening replaced', () => {
    const { result } = renderHook(() => useDialogSession<string>());
    act(() => {
      result.current.open('first');
    });
    const dismissFirst = result.current.dismiss;

    act(() => {
      result.current.open('second');
    });
    act(() => {
      dismissFirst();
    });
    expect(result.current.session).toEqual({ id: 2, value: 'second' });

    act(() => {
      result.current.dismiss();
    });
    expect(result.current.session).toBeNull();
  });

  it('ignores a dismiss that races a new opening before it renders', () => {
    const { result } = renderHook(() => useDialogSession<string>());
    act(() => {
      result.current.open('first');
    });
    act(() => {
      const dismissFirst = result.current.dismiss;
      result.current.open('second');
      dismissFirst();
    });
    expect(result.current.session?.value).toBe('second');
  });

  it('resets whatever session is open', () => {
    const { result } = renderHook(() => useDialogSession<number>());
    act(() => {
      result.current.open(7);
    });
    act(() => {
      result.current.reset();
    });
    expect(result.current.session).toBeNull();
  });
});
