// A numbered step of the dispatcher's composer, and the spinner its parts show while they wait.
import { Loader2 } from 'lucide-react';
import type { ReactNode } from 'react';
import { joinClassNames } from '../../kit';

export function Step({
  number,
  title,
  hint,
  children,
  className,
}: {
  number: string;
  title: string;
  hint: string;
  children: ReactNode;
  className?: string;
}) {
  const headingId = `dispatcher-step-${number}`;
  return (
    <section
      className={joinClassNames('dispatcher-composer-section', className)}
      aria-labelledby={headingId}
    >
      <div className="dispatcher-step-head">
        <span className="dispatcher-step-number" aria-hidden="true">
          {number}
        </span>
        <div>
          <h3 id={headingId}>{title}</h3>
          <p>{hint}</p>
        </div>
      </div>
      {children}
    </section>
  );
}

export function Spinner({ size = 16 }: { size?: number }) {
  return <Loader2 className="spin" size={size} aria-hidden="true" />;
}
