import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, renderHook, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { toast } from 'sonner';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { installDialogSupport } from '../kit/dialog.test-support';
import { useAdEditor } from './ad-editor-state';
import { AdminConfirmDialog, useAdminAction } from './admin-shared';

beforeAll(installDialogSupport);

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function wrapper({ children }: { children: ReactNode }) {
  return <QueryClientProvider client={new QueryClient()}>{children}</QueryClientProvider>;
}

describe('AdminConfirmDialog', () => {
  it.each([
    ['a dismissal', false, 'Sabab', false],
    ['a ban', true, 'Sabab', true],
    ['an approval with its own note label', false, 'Haydovchiga izoh', true],
  ])('%s shows the reason field: %s', (_name, required, label, shown) => {
    render(
      <AdminConfirmDialog
        title="Qaror"
        description="Tavsif"
        confirmLabel="Tasdiqlash"
        reasonRequired={required}
        reasonLabel={label}
        onClose={() => undefined}
        onConfirm={() => undefined}
      />,
    );
    expect(screen.queryByLabelText(label) !== null).toBe(shown);
  });

  it('sends the trimmed reason and notes, and refuses a blank required reason', () => {
    const onConfirm = vi.fn();
    render(
      <AdminConfirmDialog
        title="Hisobni bloklash"
        description="Tavsif"
        confirmLabel="Tasdiqlash"
        reasonRequired
        notes
        onClose={() => undefined}
        onConfirm={onConfirm}
      />,
    );
    const confirm = screen.getByRole('button', { name: 'Tasdiqlash' });
    fireEvent.change(screen.getByLabelText('Sabab'), { target: { value: '   ' } });
    expect(confirm).toBeDisabled();
    fireEvent.submit(confirm.closest('form') as HTMLFormElement);
    expect(onConfirm).not.toHaveBeenCalled();
    fireEvent.change(screen.getByLabelText('Sabab'), { target: { value: ' Firibgarlik ' } });
    fireEvent.change(screen.getByLabelText('Ichki qayd (ixtiyoriy)'), {
      target: { value: ' ikkinchi marta ' },
    });
    fireEvent.click(confirm);
    expect(onConfirm).toHaveBeenCalledWith('Firibgarlik', 'ikkinchi marta');
  });

  it('cannot be dismissed while its request runs', () => {
    const onClose = vi.fn();
    render(
      <AdminConfirmDialog
        title="Qaror"
        description="Tavsif"
        confirmLabel="Tasdiqlash"
        busy
        onClose={onClose}
        onConfirm={() => undefined}
      />,
    );
    const dialog = screen.getByRole('dialog', { hidden: true });
    fireEvent.keyDown(dialog, { key: 'Escape' });
    fireEvent(dialog, new Event('cancel', { cancelable: true }));
    expect(screen.getByRole('button', { name: 'Bekor qilish', hidden: true })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Saqlanmoqda…', hidden: true })).toBeDisabled();
    expect(dialog).toHaveAttribute('open');
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe('useAdminAction', () => {
  it('toasts the refusal and leaves the caller as it was', async () => {
    const error = vi.spyOn(toast, 'error').mockImplementation(() => 0);
    const success = vi.spyOn(toast, 'success').mockImplementation(() => 0);
    const onSuccess = vi.fn();
    const { result } = renderHook(() => useAdminAction(), { wrapper });
    await act(() =>
      result.current.run(
        () => Promise.reject(new Error("Bu bo'lim faqat super administratorlar uchun")),
        {
          success: 'Hisob yangilandi',
          invalidate: [['admin', 'users']],
          onSuccess,
        },
      ),
    );
    expect(error).toHaveBeenCalledWith("Bu bo'lim faqat super administratorlar uchun");
    expect(success).not.toHaveBeenCalled();
    expect(onSuccess).not.toHaveBeenCalled();
    expect(result.current.busy).toBe(false);
  });
});

describe('advertising editor generations', () => {
  interface Form {
    mediaId: string;
    startsAt: string;
    endsAt: string;
  }
  const options = {
    blank: (): Form => ({ mediaId: '', startsAt: '', endsAt: '' }),
    formOf: (record: { id: string }): Form => ({ mediaId: record.id, startsAt: '', endsAt: '' }),
    queryKey: ['admin', 'campaigns'],
    savedText: 'Reklama saqlandi',
  };

  function deferred<T>() {
    let resolve: (value: T) => void = () => undefined;
    const promise = new Promise<T>((done) => {
      resolve = done;
    });
    return { promise, resolve };
  }

  it('drops an upload that ends after the editor was reopened', async () => {
    const success = vi.spyOn(toast, 'success').mockImplementation(() => 0);
    const { result } = renderHook(() => useAdEditor(options), { wrapper });
    act(() => {
      result.current.open('new');
    });
    const upload = deferred<{ id: string }>();
    let uploading: Promise<void> = Promise.resolve();
    act(() => {
      uploading = result.current.upload(
        () => upload.promise as never,
        (asset) => ({ mediaId: asset.id }),
      );
    });
    act(() => {
      result.current.close();
      result.current.open({ id: 'ad-2' });
    });
    await act(async () => {
      upload.resolve({ id: 'late' });
      await uploading;
    });
    expect(result.current.form.mediaId).toBe('ad-2');
    expect(success).not.toHaveBeenCalled();
  });

  it('still refreshes and toasts a save that ends after closing, without closing anew', async () => {
    const success = vi.spyOn(toast, 'success').mockImplementation(() => 0);
    const { result } = renderHook(() => useAdEditor(options), { wrapper });
    act(() => {
      result.current.open('new');
    });
    const save = deferred<unknown>();
    let saving: Promise<void> = Promise.resolve();
    act(() => {
      saving = result.current.save(null, () => save.promise);
    });
    act(() => {
      result.current.close();
      result.current.open({ id: 'ad-3' });
    });
    await act(async () => {
      save.resolve({});
      await saving;
    });
    expect(success).toHaveBeenCalledWith('Reklama saqlandi');
    expect(result.current.editing).toEqual({ id: 'ad-3' });
  });
});
