// Test page: every kit component in the theme and density named by the query string
// (?theme=light|dark&density=comfortable|compact). Served only by the end-to-end run.
import { FluentProvider, webDarkTheme, webLightTheme } from '@fluentui/react-components';
import { Inbox, Plus, RefreshCw, TriangleAlert } from 'lucide-react';
import { StrictMode, useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { Toaster } from 'sonner';
import '../../web/styles/index.css';
import './kit-page.css';
import {
  Avatar,
  ProfileMark,
  profileArtUrl,
  profileBackgroundStyle,
  type AvatarSize,
} from '../../web/kit/avatars';
import {
  BrandMark,
  Button,
  ConversationActionConfirmation,
  EmptyState,
  formatPrice,
  IconButton,
  nameInitials,
  PageHeader,
  StandaloneWindowChrome,
  useDialogSession,
} from '../../web/kit';

const query = new URLSearchParams(window.location.search);
const theme = query.get('theme') === 'dark' ? 'dark' : 'light';
const density = query.get('density') === 'compact' ? 'compact' : 'comfortable';
document.documentElement.dataset.theme = theme;
document.documentElement.dataset.input = 'pointer';

const sizes: AvatarSize[] = ['xs', 'sm', 'md', 'lg', 'xl'];
// One name per colour slot 0 to 5.
const names = [
  'Aziz Karimov',
  'Madina Sobirova',
  'Jasur Tohirov',
  'Dilnoza Rahimova',
  'Bekzod',
  'Nodira Aliyeva',
];

function ConfirmationDemo() {
  const confirmation = useDialogSession<{ busy: boolean }>();
  const [error, setError] = useState<string | null>(null);
  return (
    <div className="kit-row">
      <Button
        variant="secondary"
        onClick={() => {
          confirmation.open({ busy: false });
        }}
      >
        Tasdiqlashni ochish
      </Button>
      <Button
        variant="ghost"
        onClick={() => {
          confirmation.open({ busy: true });
        }}
      >
        Band holatda ochish
      </Button>
      {confirmation.session ? (
        <ConversationActionConfirmation
          key={confirmation.session.id}
          kind="leave"
          name="Oila guruhi"
          prompt="Suhbatni tark etasizmi?"
          busy={confirmation.session.value.busy}
          error={error}
          onConfirm={() => {
            setError('Tarmoq mavjud emas');
          }}
          onClose={() => {
            setError(null);
            confirmation.dismiss();
          }}
        />
      ) : null}
    </div>
  );
}

function KitPage() {
  useEffect(() => {
    document.documentElement.dataset.kitReady = 'true';
  }, []);
  return (
    <FluentProvider theme={theme === 'dark' ? webDarkTheme : webLightTheme}>
      <div className="desktop-shell kit-page" data-density={density}>
        <section className="kit-section" aria-labelledby="kit-chrome">
          <h2 id="kit-chrome">Oyna</h2>
          <div className="kit-window-frame">
            <StandaloneWindowChrome />
          </div>
        </section>

        <main className="kit-section">
          <PageHeader
            title="Interfeys to'plami"
            description={`Mavzu: ${theme}, zichlik: ${density}`}
            actions={<span className="page-header-note">Sinov sahifasi</span>}
          />

          <section className="kit-section" aria-labelledby="kit-brand">
            <h2 id="kit-brand">Belgi</h2>
            <div className="kit-row">
              <BrandMark size={24} />
              <BrandMark size={48} label="Tavlo" />
              <BrandMark size={96} animated />
            </div>
          </section>

          <section className="kit-section" aria-labelledby="kit-buttons">
            <h2 id="kit-buttons">Tugmalar</h2>
            <div className="kit-row">
              <Button>Saqlash</Button>
              <Button variant="secondary">Bekor qilish</Button>
              <Button variant="ghost">Batafsil</Button>
              <Button variant="danger">O'chirish</Button>
              <Button disabled>Bajarilmoqda…</Button>
              <Button asChild variant="secondary">
                <a href="#kit-buttons">Havola</a>
              </Button>
              <IconButton label="Yangilash">
                <RefreshCw size={18} aria-hidden />
              </IconButton>
              <IconButton label="Qo'shish" size="sm">
                <Plus size={16} aria-hidden />
              </IconButton>
            </div>
            <ConfirmationDemo />
          </section>

          <section className="kit-section" aria-labelledby="kit-empty">
            <h2 id="kit-empty">Bo'sh holatlar</h2>
            <div className="kit-row">
              <EmptyState
                icon={<Inbox size={28} aria-hidden />}
                title="Hozircha hech narsa yo'q"
                description="Yangi xabarlar shu yerda ko'rinadi"
              >
                <Button>Boshlash</Button>
              </EmptyState>
              <EmptyState
                role="alert"
                icon={<TriangleAlert size={28} aria-hidden />}
                title="Yuklab bo'lmadi"
              />
            </div>
          </section>

          <section className="kit-section" aria-labelledby="kit-avatars">
            <h2 id="kit-avatars">Avatarlar</h2>
            <div className="kit-row">
              {sizes.map((size) => (
                <Avatar key={size} size={size} name="Aziz Karimov" />
              ))}
              <Avatar size="lg" name="Aziz" src={profileArtUrl('sun')} online />
              <Avatar size="lg" name="Madina" profileStyle="crown" online />
            </div>
            <div className="kit-row">
              {names.map((name) => (
                <Avatar key={name} name={name} />
              ))}
              <Avatar name="... !!!" />
            </div>
            <div className="kit-row">
              <span className="kit-name">
                Spam <ProfileMark isSpam profileBadge="sun" isVerified />
              </span>
              <span className="kit-name">
                Nishon <ProfileMark profileBadge="bloom" isVerified />
              </span>
              <span className="kit-name">
                Uslub <ProfileMark profileBadge="volcano" profileStyle="moon" />
              </span>
              <span className="kit-name">
                Rasmiy <ProfileMark isOfficial isVerified />
              </span>
              <span className="kit-name">
                Tasdiqlangan <ProfileMark isVerified />
              </span>
            </div>
            <div className="kit-row">
              {['aurora', 'suzani', 'daryo', 'marvarid'].map((name) => (
                <div
                  key={name}
                  className="kit-cover"
                  data-pattern={name}
                  style={profileBackgroundStyle(name)}
                />
              ))}
            </div>
          </section>

          <section className="kit-section" aria-labelledby="kit-values">
            <h2 id="kit-values">Narxlar va bosh harflar</h2>
            <div className="kit-values">
              <span>1 234 500 tiyin</span>
              <span data-price="1234500">{formatPrice(1_234_500)}</span>
              <span>150 tiyin</span>
              <span>{formatPrice(150)}</span>
              <span>USD</span>
              <span>{formatPrice(990_000, 'USD')}</span>
              <span>Narxsiz</span>
              <span>{formatPrice(null)}</span>
              <span>Aziz Karimov Olimovich</span>
              <span>{nameInitials('Aziz Karimov Olimovich')}</span>
            </div>
          </section>
        </main>
      </div>
      <Toaster theme={theme} />
    </FluentProvider>
  );
}

const container = document.getElementById('root');
if (!container) throw new Error('The kit page has no #root element');
createRoot(container).render(
  <StrictMode>
    <KitPage />
  </StrictMode>,
);
