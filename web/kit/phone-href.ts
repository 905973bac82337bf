/**
 * "tel:" and the number as stored: its digits, with the plus only when the number has one. A
 * number kept in national form must not be dialled as an international one.
 */
export function phoneHref(phone: string): string {
  const plus = phone.trim().startsWith('+') ? '+' : '';
  return `tel:${plus}${phone.replace(/\D/g, '')}`;
}
