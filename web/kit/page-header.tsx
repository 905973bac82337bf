import type { ComponentPropsWithRef, ReactNode } from 'react';

export interface PageHeaderProps {
  readonly title: ReactNode;
  readonly description?: ReactNode;
  readonly actions?: ReactNode;
  /** Added to the page's heading, such as an id or a tab index for focusing it by script. */
  readonly headingProps?: Omit<ComponentPropsWithRef<'h1'>, 'children'>;
}

export function PageHeader({ title, description, actions, headingProps }: PageHeaderProps) {
  return (
    <header className="page-header">
      <div className="page-header-copy">
        <h1 {...headingProps}>{title}</h1>
        {description ? <p className="page-header-description">{description}</p> : null}
      </div>
      {actions ? <div className="page-header-actions">{actions}</div> : null}
    </header>
  );
}
