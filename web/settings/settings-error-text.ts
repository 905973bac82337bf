export const SETTINGS_FAILED_TEXT = "Amalni bajarib bo'lmadi";

/** The text of every failure toast and inline error of the settings. */
export function settingsErrorText(error: unknown): string {
  return error instanceof Error ? error.message : SETTINGS_FAILED_TEXT;
}

export const RETRY_TEXT = 'Qayta urinish';
