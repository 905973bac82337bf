// The one error of the service client, and the text any caught failure is shown with.

/** Codes the client makes itself; every other code is the service's own. */
export const NETWORK_UNAVAILABLE = 'NETWORK_UNAVAILABLE';
export const INVALID_RESPONSE = 'INVALID_RESPONSE';
export const UPLOAD_CANCELLED = 'UPLOAD_CANCELLED';

/** Service codes after which the stored session is of no further use. */
export const SESSION_ENDED_CODES: readonly string[] = [
  'SESSION_EXPIRED',
  'REFRESH_TOKEN_INVALID',
  'ACCOUNT_DISABLED',
];

export const NETWORK_UNAVAILABLE_TEXT = "Internetga ulanib bo'lmadi";
export const UNREADABLE_ANSWER_TEXT = "Server javobi o'qib bo'lmadi";
export const MISMATCHED_ANSWER_TEXT = 'Server javobi ilova bilan mos emas';
export const UPLOAD_CANCELLED_TEXT = 'Yuklash bekor qilindi';
export const UNEXPECTED_ERROR_TEXT = 'Kutilmagan xatolik yuz berdi';

/** The text of a failed answer that carries no message of its own. */
export function requestFailedText(status: number): string {
  return `So'rov bajarilmadi (${status})`;
}

export class ApiError extends Error {
  /** The HTTP status, or 0 when no answer arrived or the client cancelled. */
  readonly status: number;
  readonly code: string | null;
  /** The envelope's rawErrors; empty when it had none. */
  readonly details: readonly string[];

  constructor(
    message: string,
    status: number,
    code: string | null = null,
    details: readonly string[] = [],
    options?: ErrorOptions,
  ) {
    super(message, options);
    this.name = 'ApiError';
    this.status = status;
    this.code = code;
    this.details = details;
  }

  get sessionEnded(): boolean {
    return this.code !== null && SESSION_ENDED_CODES.includes(this.code);
  }
}

export function networkUnavailable(cause?: unknown): ApiError {
  return new ApiError(NETWORK_UNAVAILABLE_TEXT, 0, NETWORK_UNAVAILABLE, [], { cause });
}

export function uploadCancelled(): ApiError {
  return new ApiError(UPLOAD_CANCELLED_TEXT, 0, UPLOAD_CANCELLED);
}

/** The text to show for anything caught: the error's own message, else a general one. */
export function errorMessage(failure: unknown): string {
  if (failure instanceof Error && failure.message !== '') return failure.message;
  return UNEXPECTED_ERROR_TEXT;
}
