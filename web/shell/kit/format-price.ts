export const NEGOTIABLE_PRICE_TEXT = 'Narx kelishiladi';

const wholeNumber = new Intl.NumberFormat('uz-UZ', { maximumFractionDigits: 0 });

/**
 * An amount in tiyin as text in whole som: "12 345 so'm", "12 345 USD" for another currency,
 * or the negotiable text when there is no amount.
 */
export function formatPrice(tiyin: number | null | undefined, currency = 'UZS'): string {
  if (tiyin === null || tiyin === undefined) return NEGOTIABLE_PRICE_TEXT;
  // Math.round takes halves upward; "|| 0" keeps a small negative amount from reading "-0".
  const som = Math.round(tiyin / 100) || 0;
  const amount = wholeNumber.format(som);
  return currency === 'UZS' ? `${amount} so'm` : `${amount} ${currency}`;
}
