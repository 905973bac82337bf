import { useQuery } from '@tanstack/react-query';
import { Car, ChartColumn, Flag, Image, Megaphone, ShieldAlert, Users } from 'lucide-react';
import type { ComponentType } from 'react';
import { openBusiness } from '../kit/workspace-store';
import { Button } from '../kit';
import { adminApi } from './admin-api';
import { countText } from './admin-lists';
import { adminKeys } from './admin-query-keys';
import type { AdminSectionId } from './admin-sections';

interface OverviewCard {
  readonly section: AdminSectionId;
  readonly title: string;
  readonly description: string;
  readonly Icon: ComponentType<{ size?: number; 'aria-hidden'?: boolean | 'true' }>;
  readonly value: number | undefined;
}

function countOf<T>(items: readonly T[] | undefined, test: (item: T) => boolean) {
  return items === undefined ? undefined : items.filter(test).length;
}

export function AdminOverview({ go }: { readonly go: (section: AdminSectionId) => void }) {
  const reports = useQuery({ queryKey: adminKeys.reportCounts, queryFn: adminApi.reportCounts });
  const drivers = useQuery({ queryKey: adminKeys.driverCounts, queryFn: adminApi.driverCounts });
  const users = useQuery({ queryKey: adminKeys.userCounts, queryFn: adminApi.userCounts });
  const campaigns = useQuery({ queryKey: adminKeys.campaigns, queryFn: adminApi.campaigns });
  const banners = useQuery({ queryKey: adminKeys.banners, queryFn: adminApi.banners });
  const flags = useQuery({ queryKey: adminKeys.flags, queryFn: adminApi.flags });

  const cards: readonly OverviewCard[] = [
    {
      section: 'reports',
      title: 'Ochiq shikoyatlar',
      description: 'Qaror kutayotgan murojaatlar',
      Icon: ShieldAlert,
      value: reports.data?.pending,
    },
    {
      section: 'drivers',
      title: 'Haydovchi arizalari',
      description: 'Tasdiqlash navbati',
      Icon: Car,
      value: drivers.data?.PENDING,
    },
    {
      section: 'users',
      title: 'Foydalanuvchilar',
      description: 'Faol va bloklangan hisoblar',
      Icon: Users,
      value: users.data?.total,
    },
    {
      section: 'campaigns',
      title: 'Faol reklamalar',
      description: 'Hikoya va reels kampaniyalari',
      Icon: Megaphone,
      value: countOf(campaigns.data?.items, (campaign) => campaign.isActive),
    },
    {
      section: 'banners',
      title: 'Faol bannerlar',
      description: 'Uchta javondagi kartalar',
      Icon: Image,
      value: countOf(banners.data?.items, (banner) => banner.isActive),
    },
    {
      section: 'flags',
      title: 'Yoqilgan funksiyalar',
      description: 'Boshqariladigan imkoniyatlar',
      Icon: Flag,
      value: countOf(flags.data?.items, (flag) => flag.enabled),
    },
  ];

  return (
    <section className="admin-screen admin-overview">
      <header className="admin-head">
        <div>
          <span className="admin-eyebrow">Bugungi ishlar</span>
          <h1>Boshqaruv paneli</h1>
          <p>Navbatlardan boshlang yoki chapdagi bo'lim orqali aniq sozlamaga o'ting.</p>
        </div>
        <ChartColumn aria-hidden="true" size={28} />
      </header>
      <div className="admin-overview-grid">
        {cards.map(({ section, title, description, Icon, value }) => (
          <button
            key={section}
            type="button"
            className="admin-overview-card"
            onClick={() => {
              go(section);
            }}
          >
            <Icon aria-hidden="true" size={20} />
            <strong className="admin-overview-number">{countText(value)}</strong>
            <span className="admin-overview-title">{title}</span>
            <span className="admin-row-meta">{description}</span>
          </button>
        ))}
      </div>
      <section className="admin-note">
        <h2>Dispetcherlik</h2>
        <p>
          Telefon orqali taksi va yetkazib berish buyurtmalari mavjud. Operatorlar ruxsatini shu
          panelda boshqaring.
        </p>
        <div className="admin-actions">
          <Button onClick={openBusiness}>Transport konsollarini ochish</Button>
          <Button
            variant="secondary"
            onClick={() => {
              go('operators');
            }}
          >
            Operatorlar
          </Button>
        </div>
      </section>
      <section className="admin-note">
        <h2>Server ruxsatlari</h2>
        <p>
          Bu bo'lim faqat super admin hisobiga ko'rinadi. Har bir so'rov va o'zgarish serverda ham
          tekshiriladi.
        </p>
      </section>
    </section>
  );
}
