export { LazyMessageActionDialog } from './lazy-message-action-dialog';
export {
  DEFAULT_REPORT_REASON,
  isReportReason,
  REPORT_NOTE_MAX,
  REPORT_REASONS,
  reportRequest,
  type ReportReason,
  type ReportRequest,
} from './report-reasons';
