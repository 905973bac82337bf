import {
  Car,
  ChartColumn,
  Flag,
  Image,
  Megaphone,
  ShieldAlert,
  Truck,
  UserCog,
  Users,
  type LucideIcon,
} from 'lucide-react';

export const ADMIN_SECTIONS = [
  { id: 'overview', label: 'Umumiy', group: 'Boshqaruv', Icon: ChartColumn },
  { id: 'reports', label: 'Shikoyatlar', group: 'Xavfsizlik', Icon: ShieldAlert },
  { id: 'users', label: 'Foydalanuvchilar', group: 'Xavfsizlik', Icon: Users },
  { id: 'drivers', label: 'Haydovchi arizalari', group: 'Transport', Icon: Car },
  { id: 'operators', label: 'Operatorlar', group: 'Transport', Icon: Truck },
  { id: 'staff', label: 'Moderatorlar', group: 'Ruxsatlar', Icon: UserCog },
  { id: 'flags', label: 'Funksiya bayroqlari', group: 'Platforma', Icon: Flag },
  { id: 'campaigns', label: 'Hikoya reklamasi', group: 'Kontent', Icon: Megaphone },
  { id: 'banners', label: 'Promo bannerlar', group: 'Kontent', Icon: Image },
] as const satisfies readonly {
  id: string;
  label: string;
  group: string;
  Icon: LucideIcon;
}[];

export type AdminSectionId = (typeof ADMIN_SECTIONS)[number]['id'];
