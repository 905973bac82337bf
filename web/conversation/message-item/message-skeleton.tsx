// The grey rows shown while a list of messages loads, in the timeline and in a thread alike (its
// styles are the timeline's, which is always loaded before a thread opens).
const SKELETON_ROWS = 7;

export function TimelineSkeleton() {
  return (
    <div className="timeline-skeleton" aria-hidden="true">
      {Array.from({ length: SKELETON_ROWS }, (_, index) => (
        <div key={index} className="timeline-skeleton-row">
          <span className="timeline-skeleton-square" />
          <span className="timeline-skeleton-bars">
            <span className="timeline-skeleton-bar" />
            <span className="timeline-skeleton-bar timeline-skeleton-bar-short" />
          </span>
        </div>
      ))}
    </div>
  );
}
