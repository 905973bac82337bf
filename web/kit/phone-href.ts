const UZ_PHONE_DIGITS = 12;
const UZ_COUNTRY_CODE = '998';

/**
 * The digits of a full Uzbek number, country code first, in any notation ("998901234567",
 * "+998 90 123-45-67"); null for any other number.
 */
export function uzPhoneDigits(phone: string): string | null {
  const digits = phone.replace(/\D/g, '');
  return digits.length === UZ_PHONE_DIGITS && digits.startsWith(UZ_COUNTRY_CODE) ? digits : null;
}

/**
 * "tel:" and the number as a dialler must read it. The service keeps most numbers as digits with
 * the country code and no plus: those are international and get their plus, as the client shows
 * them. A number written with its own plus keeps it; any other stays national.
 */
export function phoneHref(phone: string): string {
  const international = phone.trim().startsWith('+') || uzPhoneDigits(phone) !== null;
  return `tel:${international ? '+' : ''}${phone.replace(/\D/g, '')}`;
}
