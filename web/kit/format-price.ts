export const NEGOTIABLE_PRICE_TEXT = 'Narx kelishiladi';

// Made on first use: building a number format loads the locale's data, tens of milliseconds of a
// cold start that the first screen (which shows no price) should not wait for.
let wholeNumber: Intl.NumberFormat | null = null;

/**
 * An amount in tiyin as text in whole som: "12 345 so'm", "12 345 USD" for another currency,
 * or the negotiable text when there is no amount.
 */
export function formatPrice(tiyin: number | null | undefined, currency = 'UZS'): string {
  if (tiyin === null || tiyin === undefined) return NEGOTIABLE_PRICE_TEXT;
  // Math.round takes halves upward; "|| 0" keeps a small negative amount from reading "-0".
  const som = Math.round(tiyin / 100) || 0;
  wholeNumber ??= new Intl.NumberFormat('uz-UZ', { maximumFractionDigits: 0 });
  const amount = wholeNumber.format(som);
  return currency === 'UZS' ? `${amount} so'm` : `${amount} ${currency}`;
}
