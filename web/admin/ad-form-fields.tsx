// The fields the advertising editors are built from: each a labelled control over one value.
import type { ChangeEvent, ReactNode } from 'react';
import { Button } from '../kit';
import { ADMIN_TIME_ZONE_TEXT } from './admin-format';
import { LOADING_TEXT } from './admin-shared';

export type Choices<K extends string> = readonly (readonly [K, string])[];

export const MAX_POSITION = 999;

/** A table of choices whose ids are their own labels. */
export function selfLabelled(ids: readonly string[]): Choices<string> {
  return ids.map((id) => [id, id] as const);
}

function Field({
  label,
  wide = false,
  children,
}: {
  readonly label: string;
  readonly wide?: boolean;
  readonly children: ReactNode;
}) {
  return (
    <label className={wide ? 'admin-field is-wide' : 'admin-field'}>
      <span>{label}</span>
      {children}
    </label>
  );
}

export interface TextFieldProps {
  readonly label: string;
  readonly value: string;
  readonly onChange: (value: string) => void;
  readonly maxLength: number;
  readonly required?: boolean;
  readonly disabled?: boolean;
  readonly wide?: boolean;
  /** Rows of a text area; a one-line input without. */
  readonly rows?: number;
}

export function TextField({ label, wide, rows, onChange, ...input }: TextFieldProps) {
  const change = (event: ChangeEvent<HTMLInputElement | HTMLTextAreaElement>) => {
    onChange(event.target.value);
  };
  return (
    <Field label={label} wide={wide}>
      {rows === undefined ? (
        <input {...input} onChange={change} />
      ) : (
        <textarea rows={rows} {...input} onChange={change} />
      )}
    </Field>
  );
}

export function PositionField({
  min,
  value,
  onChange,
}: {
  readonly min: number;
  readonly value: number;
  readonly onChange: (value: number) => void;
}) {
  return (
    <Field label="Tartib raqami">
      <input
        type="number"
        required
        min={min}
        max={MAX_POSITION}
        value={value}
        onChange={(event) => {
          onChange(event.target.valueAsNumber);
        }}
      />
    </Field>
  );
}

export interface ChoiceFieldProps<K extends string> {
  readonly label: string;
  readonly value: K;
  readonly choices: Choices<K>;
  readonly onChange: (value: K) => void;
  readonly disabled?: boolean;
  /** An option shown first, for a stored value no longer among the choices. */
  readonly stale?: ReactNode;
}

export function ChoiceField<K extends string>(props: ChoiceFieldProps<K>) {
  return (
    <Field label={props.label}>
      <select
        value={props.value}
        disabled={props.disabled}
        onChange={(event) => {
          const chosen = props.choices.find(([id]) => id === event.target.value);
          if (chosen !== undefined) props.onChange(chosen[0]);
        }}
      >
        {props.stale}
        {props.choices.map(([id, label]) => (
          <option key={id} value={id}>
            {label}
          </option>
        ))}
      </select>
    </Field>
  );
}

function firstFile(event: ChangeEvent<HTMLInputElement>): File | null {
  const file = event.target.files?.[0] ?? null;
  // Cleared so the same file can be chosen again.
  event.target.value = '';
  return file;
}

export function MediaField({
  accept,
  uploading,
  mediaId,
  emptyText,
  onFile,
}: {
  readonly accept: string;
  readonly uploading: boolean;
  readonly mediaId: string;
  readonly emptyText: string;
  readonly onFile: (file: File) => void;
}) {
  return (
    <Field label="Media fayl">
      <input
        type="file"
        accept={accept}
        disabled={uploading}
        onChange={(event) => {
          const file = firstFile(event);
          if (file !== null) onFile(file);
        }}
      />
      <span className="admin-row-meta">
        {uploading ? LOADING_TEXT : mediaId === '' ? emptyText : `Media: ${mediaId}`}
      </span>
    </Field>
  );
}

export function ScheduleFields({
  startsAt,
  endsAt,
  onChange,
}: {
  readonly startsAt: string;
  readonly endsAt: string;
  readonly onChange: (part: { startsAt: string } | { endsAt: string }) => void;
}) {
  return (
    <>
      <Field label="Boshlanish">
        <input
          type="datetime-local"
          value={startsAt}
          onChange={(event) => {
            onChange({ startsAt: event.target.value });
          }}
        />
      </Field>
      <Field label="Tugash">
        <input
          type="datetime-local"
          value={endsAt}
          onChange={(event) => {
            onChange({ endsAt: event.target.value });
          }}
        />
      </Field>
      <p className="admin-zone-note">{ADMIN_TIME_ZONE_TEXT}</p>
    </>
  );
}

/** A switch of the form: its label, how it reads and how it is set. */
export interface Flag<F> {
  readonly label: string;
  readonly of: (form: F) => boolean;
  readonly set: (on: boolean) => Partial<F>;
}

export function FlagChecks<F>({
  flags,
  form,
  onChange,
}: {
  readonly flags: readonly Flag<F>[];
  readonly form: F;
  readonly onChange: (part: Partial<F>) => void;
}) {
  return (
    <div className="admin-checks is-wide">
      {flags.map((flag) => (
        <label key={flag.label} className="admin-check">
          <input
            type="checkbox"
            checked={flag.of(form)}
            onChange={(event) => {
              onChange(flag.set(event.target.checked));
            }}
          />
          {flag.label}
        </label>
      ))}
    </div>
  );
}

export function EditorHead({
  eyebrow,
  title,
  onClose,
}: {
  readonly eyebrow: string;
  readonly title: string;
  readonly onClose: () => void;
}) {
  return (
    <header className="admin-editor-head">
      <div>
        <span className="admin-eyebrow">{eyebrow}</span>
        <h2>{title}</h2>
      </div>
      <Button variant="ghost" onClick={onClose}>
        Yopish
      </Button>
    </header>
  );
}
