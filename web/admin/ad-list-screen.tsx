// The screen both kinds of advertising share: the list of cards, the editor dialog and the
// removal question. Each kind says what its cards show and which fields its editor has.
import { useQuery, type QueryKey } from '@tanstack/react-query';
import { Plus, Trash2 } from 'lucide-react';
import { useState, type ComponentType, type ReactNode, type SubmitEvent } from 'react';
import { toast } from 'sonner';
import { Button, IconButton } from '../kit';
import type { MediaAsset } from '../service/types';
import { EditorHead, FlagChecks, MediaField, ScheduleFields, type Flag } from './ad-form-fields';
import { useAdEditor, type AdEditorOptions } from './ad-editor-state';
import { formatAdminTime } from './admin-format';
import { AdminHead } from './admin-head';
import {
  AdminConfirmDialog,
  AdminEditorDialog,
  AdminListState,
  CANCEL_TEXT,
  SAVING_TEXT,
  useAdminAction,
} from './admin-shared';

export interface AdRecord {
  readonly id: string;
  readonly isActive: boolean;
  readonly startsAt: string | null;
  readonly endsAt: string | null;
}

export interface AdForm {
  startsAt: string;
  endsAt: string;
  mediaId: string;
}

/** What a card shows between its tags and its actions. */
export interface AdCard {
  readonly picture: ReactNode;
  readonly tag: string;
  readonly name: string;
  readonly detail: ReactNode;
  readonly facts?: ReactNode;
  readonly deleteLabel: string;
}

export interface AdMedia<F> {
  readonly accept: string;
  readonly emptyText: string;
  /** The text refusing a chosen file before it is sent, or null. */
  readonly refusal?: (file: File, form: F) => string | null;
  readonly send: (file: File) => Promise<MediaAsset>;
  readonly apply: (asset: MediaAsset) => Partial<F>;
}

/** The kind's own fields; `media` is its file field, placed where the kind wants it. */
export interface AdFieldsProps<F> {
  readonly form: F;
  readonly change: (part: Partial<F>) => void;
  readonly media: ReactNode;
  readonly isNew: boolean;
}

export interface AdListScreenProps<R extends AdRecord, F extends AdForm> {
  readonly head: { readonly title: string; readonly text: string; readonly newLabel: string };
  readonly list: { readonly queryKey: QueryKey; readonly fetch: () => Promise<{ items: R[] }> };
  readonly card: (record: R) => AdCard;
  readonly editor: AdEditorOptions<R, F> & {
    readonly eyebrow: string;
    readonly newTitle: string;
    readonly editTitle: string;
  };
  readonly media: AdMedia<F>;
  readonly Fields: ComponentType<AdFieldsProps<F>>;
  readonly flags: readonly Flag<F>[];
  readonly saveProblem: (form: F) => string | null;
  /** Creates the record when `record` is null, or updates it. */
  readonly send: (form: F, record: R | null) => Promise<unknown>;
  /** Whether the form may be saved, beyond the editor being idle. */
  readonly ready?: (form: F) => boolean;
  readonly removal: {
    readonly title: string;
    readonly description: (record: R) => ReactNode;
    readonly remove: (id: string) => Promise<unknown>;
    readonly success: string;
  };
}

function StateTag({ active }: { readonly active: boolean }) {
  return active ? (
    <span className="admin-tag is-live">Faol</span>
  ) : (
    <span className="admin-tag">To'xtatilgan</span>
  );
}

function scheduleText(startsAt: string | null, endsAt: string | null): string {
  return `${formatAdminTime(startsAt)} – ${formatAdminTime(endsAt)}`;
}

function AdCardItem({
  card,
  record,
  onEdit,
  onDelete,
}: {
  readonly card: AdCard;
  readonly record: AdRecord;
  readonly onEdit: () => void;
  readonly onDelete: () => void;
}) {
  return (
    <li className="admin-card admin-ad-card">
      {card.picture}
      <div className="admin-ad-body">
        <div className="admin-tags">
          <span className="admin-tag">{card.tag}</span>
          <StateTag active={record.isActive} />
        </div>
        <strong>{card.name}</strong>
        {card.detail}
        <span className="admin-row-meta">{scheduleText(record.startsAt, record.endsAt)}</span>
        {card.facts}
        <div className="admin-actions">
          <Button variant="secondary" onClick={onEdit}>
            Tahrirlash
          </Button>
          <IconButton label={card.deleteLabel} onClick={onDelete}>
            <Trash2 aria-hidden="true" size={16} />
          </IconButton>
        </div>
      </div>
    </li>
  );
}

export function AdListScreen<R extends AdRecord, F extends AdForm>(props: AdListScreenProps<R, F>) {
  const records = useQuery({ queryKey: props.list.queryKey, queryFn: props.list.fetch });
  const editor = useAdEditor<R, F>(props.editor);
  const [deleting, setDeleting] = useState<R | null>(null);
  const removal = useAdminAction();
  const { form, change, editing } = editor;
  const items = records.data?.items ?? [];

  const onFile = (file: File) => {
    if (editor.uploading) return;
    const refusal = props.media.refusal?.(file, form) ?? null;
    if (refusal !== null) {
      toast.error(refusal);
      return;
    }
    void editor.upload(() => props.media.send(file), props.media.apply);
  };

  const onSubmit = (event: SubmitEvent<HTMLFormElement>) => {
    event.preventDefault();
    const record = editing === 'new' ? null : editing;
    void editor.save(props.saveProblem(form), () => props.send(form, record));
  };

  const mediaField = (
    <MediaField
      accept={props.media.accept}
      uploading={editor.uploading}
      mediaId={form.mediaId}
      emptyText={props.media.emptyText}
      onFile={onFile}
    />
  );
  const ready = props.ready?.(form) ?? true;

  return (
    <section className="admin-screen">
      <AdminHead eyebrow="Nashr" title={props.head.title} text={props.head.text}>
        <Button
          onClick={() => {
            editor.open('new');
          }}
        >
          <Plus aria-hidden="true" size={16} />
          {props.head.newLabel}
        </Button>
      </AdminHead>
      <AdminListState
        loading={records.isPending}
        error={records.isError}
        empty={items.length === 0}
        onRetry={() => void records.refetch()}
      >
        <ul className="admin-ad-cards">
          {items.map((record) => (
            <AdCardItem
              key={record.id}
              card={props.card(record)}
              record={record}
              onEdit={() => {
                editor.open(record);
              }}
              onDelete={() => {
                setDeleting(record);
              }}
            />
          ))}
        </ul>
      </AdminListState>
      {editing === null ? null : (
        <AdminEditorDialog busy={false} onClose={editor.close}>
          <form className="admin-editor-form" onSubmit={onSubmit}>
            <EditorHead
              eyebrow={props.editor.eyebrow}
              title={editing === 'new' ? props.editor.newTitle : props.editor.editTitle}
              onClose={editor.close}
            />
            <fieldset className="admin-editor-fields" disabled={editor.saving}>
              <props.Fields
                form={form}
                change={change}
                media={mediaField}
                isNew={editing === 'new'}
              />
              <ScheduleFields
                startsAt={form.startsAt}
                endsAt={form.endsAt}
                onChange={editor.reschedule}
              />
              <FlagChecks flags={props.flags} form={form} onChange={change} />
            </fieldset>
            <footer className="admin-dialog-actions">
              <Button variant="secondary" disabled={editor.saving} onClick={editor.close}>
                {CANCEL_TEXT}
              </Button>
              <Button type="submit" disabled={editor.saving || editor.uploading || !ready}>
                {editor.saving ? SAVING_TEXT : 'Saqlash'}
              </Button>
            </footer>
          </form>
        </AdminEditorDialog>
      )}
      {deleting === null ? null : (
        <AdminConfirmDialog
          key={deleting.id}
          title={props.removal.title}
          description={props.removal.description(deleting)}
          confirmLabel="O'chirish"
          busy={removal.busy}
          onClose={() => {
            setDeleting(null);
          }}
          onConfirm={() => {
            void removal.run(() => props.removal.remove(deleting.id), {
              success: props.removal.success,
              invalidate: [props.list.queryKey],
              onSuccess: () => {
                setDeleting(null);
              },
            });
          }}
        />
      )}
    </section>
  );
}
