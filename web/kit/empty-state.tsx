import type { AriaRole, ReactNode } from 'react';
import { joinClassNames } from './join-class-names';

export interface EmptyStateProps {
  readonly icon: ReactNode;
  readonly title: ReactNode;
  readonly description?: ReactNode;
  readonly children?: ReactNode;
  /** For example "alert" when the empty state reports a load error. */
  readonly role?: AriaRole;
  readonly className?: string;
}

export function EmptyState({
  icon,
  title,
  description,
  children,
  role,
  className,
}: EmptyStateProps) {
  return (
    <div className={joinClassNames('empty-state', className)} role={role}>
      <div className="empty-state-icon">
        <svg className="empty-state-ring" viewBox="0 0 72 72" aria-hidden="true" focusable="false">
          <circle cx="36" cy="36" r="34" />
        </svg>
        {icon}
      </div>
      <h3 className="empty-state-title">{title}</h3>
      {description ? <p className="empty-state-description">{description}</p> : null}
      {children}
    </div>
  );
}
