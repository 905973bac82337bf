import type { ReactNode } from 'react';

export interface AdminHeadProps {
  readonly eyebrow: string;
  readonly title: string;
  readonly text: string;
  readonly children?: ReactNode;
}

/** The head of every admin screen: eyebrow, title, a line of text and its figures or actions. */
export function AdminHead({ eyebrow, title, text, children }: AdminHeadProps) {
  return (
    <header className="admin-head">
      <div>
        <span className="admin-eyebrow">{eyebrow}</span>
        <h1>{title}</h1>
        <p>{text}</p>
      </div>
      {children === undefined ? null : <div className="admin-head-aside">{children}</div>}
    </header>
  );
}

export interface AdminFactProps {
  readonly label: string;
  readonly value: ReactNode;
}

export function AdminFact({ label, value }: AdminFactProps) {
  return (
    <div className="admin-fact">
      <dt>{label}</dt>
      <dd>{value}</dd>
    </div>
  );
}

export function AdminNote({
  title,
  children,
}: {
  readonly title: string;
  readonly children: ReactNode;
}) {
  return (
    <section className="admin-note">
      <h3>{title}</h3>
      <div>{children}</div>
    </section>
  );
}
