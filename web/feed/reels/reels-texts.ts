// The reels viewer's Uzbek texts, shared by its parts.
export const REELS_TEXTS = {
  name: 'Reels',
  brand: ' TAVLO REELS',
  close: 'Reelsni yopish',
  loading: ' Videolar tayyorlanmoqda…',
  failed: "Videolarni ochib bo'lmadi",
  retry: 'Qayta urinish',
  empty: "Hozircha videolar yo'q",
  back: 'Lentaga qaytish',
  noVideo: 'Video hozircha mavjud emas.',
  views: " ko'rish",
  like: 'Videoni yoqtirish',
  unlike: 'Yoqtirishni bekor qilish',
  comments: 'Video izohlari',
  share: 'Videoni ulashish',
  likeFailed: "Yoqtirish holatini yangilab bo'lmadi. Qayta urinib ko'ring.",
  shareFailed: "Postni ulashib bo'lmadi. Qayta urinib ko'ring.",
  navigation: 'Reels navigatsiyasi',
  previous: 'Oldingi video',
  next: 'Keyingi video',
  fullscreenFailed: "To'liq ekran rejimini yopib bo'lmadi. Qayta urinib ko'ring.",
  nextLoading: 'Keyingi videolar yuklanmoqda…',
  refreshing: 'Videolar yangilanmoqda…',
  nextFailed: "Keyingi videolar yuklanmadi. Joriy videoni ko'rishda davom etishingiz mumkin.",
  refreshFailed: "Videolarni yangilab bo'lmadi. Joriy video saqlandi.",
  reload: 'Videolarni qayta yuklash',
  reloading: 'Yuklanmoqda…',
  drawerTitle: 'Izohlar',
  drawerCount: ' ta',
  drawerClose: 'Izohlarni yopish',
} as const;

/**
 * A button's name that starts with the text it shows, so that what a person sees is what they can
 * call it by, followed by what it acts on.
 */
export const nameWithShownText = (shown: string, purpose: string) => `${shown} (${purpose})`;
