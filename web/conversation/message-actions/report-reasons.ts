// What a report may say about a message, in the order the dialog offers it.

export const REPORT_REASONS = [
  { value: 'SPAM', label: 'Spam' },
  { value: 'HARASSMENT', label: "Ta'qib" },
  { value: 'HATE_SPEECH', label: 'Nafrat tili' },
  { value: 'VIOLENCE', label: "Zo'ravonlik" },
  { value: 'ADULT_CONTENT', label: 'Kattalar kontenti' },
  { value: 'SCAM_OR_FRAUD', label: 'Firibgarlik' },
  { value: 'PROHIBITED_ITEM', label: 'Taqiqlangan mahsulot' },
  { value: 'MISINFORMATION', label: "Noto'g'ri ma'lumot" },
  { value: 'COPYRIGHT', label: 'Mualliflik huquqi' },
  { value: 'OTHER', label: 'Boshqa' },
] as const;

export type ReportReason = (typeof REPORT_REASONS)[number]['value'];

export const DEFAULT_REPORT_REASON: ReportReason = 'SPAM';
export const REPORT_NOTE_MAX = 1000;

export function isReportReason(value: string): value is ReportReason {
  return REPORT_REASONS.some((reason) => reason.value === value);
}

export interface ReportRequest {
  readonly reason: ReportReason;
  readonly description?: string;
}

/** The note goes trimmed, and only when something is left of it. */
export function reportRequest(reason: ReportReason, note: string): ReportRequest {
  const description = note.trim();
  return description === '' ? { reason } : { reason, description };
}
