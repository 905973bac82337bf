import { useId, type ReactNode } from 'react';

export interface SettingsCardProps {
  readonly title: string;
  readonly hint?: string;
  readonly children?: ReactNode;
}

/** A titled card of a settings section, with an optional hint under the title. */
export function SettingsCard({ title, hint, children }: SettingsCardProps) {
  const titleId = useId();
  return (
    <section className="account-settings-card" aria-labelledby={titleId}>
      <header className="account-settings-card-header">
        <h2 id={titleId} className="account-settings-card-title">
          {title}
        </h2>
        {hint !== undefined && <p className="account-settings-card-hint">{hint}</p>}
      </header>
      <div className="account-settings-card-body">{children}</div>
    </section>
  );
}

export interface SettingRowProps {
  readonly title: string;
  readonly description?: string;
  readonly children?: ReactNode;
}

/** One setting: its bold title, an optional description and its control. */
export function SettingRow({ title, description, children }: SettingRowProps) {
  return (
    <div className="account-setting-row">
      <div className="account-setting-row-copy">
        <strong className="account-setting-row-title">{title}</strong>
        {description !== undefined && (
          <span className="account-setting-row-description">{description}</span>
        )}
      </div>
      <div className="account-setting-row-control">{children}</div>
    </div>
  );
}
