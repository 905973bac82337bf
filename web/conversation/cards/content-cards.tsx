// Cards of what a message carries besides text: a sticker, a place, a shared post or listing,
// a gift of a profile style, an expense record and an assistant action.
import {
  Bot,
  FileText,
  Gift,
  ImageIcon,
  MapPin,
  Newspaper,
  ReceiptText,
  ShoppingBag,
  TriangleAlert,
} from 'lucide-react';
import type { Message } from '../../service/types';
import { profileArtLabel, profileArtUrl } from '../../kit/avatars';
import { acceptedMediaUrl } from '../media';
import { formatListingPrice, listingStatusLabel, messageTypeLabel } from './card-labels';

export function StickerCard({ message }: { message: Message }) {
  const sticker = message.sticker;
  if (!sticker) return null;
  const picture = acceptedMediaUrl(sticker.url) ?? acceptedMediaUrl(sticker.thumbUrl);
  const title = sticker.packTitle.uz || 'Stiker';
  return (
    <figure className="sticker-message-card">
      {picture !== null && (
        <img src={picture} alt={sticker.emoji || 'Stiker'} loading="lazy" decoding="async" />
      )}
      <figcaption>{title}</figcaption>
    </figure>
  );
}

const MAPS_SEARCH = 'https://www.google.com/maps';

export function locationLink(lat: number, lng: number): string {
  const target = new URL(MAPS_SEARCH);
  target.searchParams.set('q', `${lat},${lng}`);
  return target.toString();
}

export function LocationCard({ message }: { message: Message }) {
  const location = message.location;
  if (!location) return null;
  return (
    <a
      className="rich-message-card location-message-card"
      href={locationLink(location.lat, location.lng)}
      target="_blank"
      rel="noopener noreferrer"
    >
      <MapPin aria-hidden="true" />
      <span className="rich-message-card-text">
        <strong>{location.label || 'Joylashuv'}</strong>
        <span>{`${location.lat.toFixed(5)}, ${location.lng.toFixed(5)}`}</span>
        <span className="rich-message-card-action">Xaritada ochish</span>
      </span>
    </a>
  );
}

function coverUrl(cover: { url: string | null; thumbUrl: string | null } | null): string | null {
  if (!cover) return null;
  return acceptedMediaUrl(cover.thumbUrl) ?? acceptedMediaUrl(cover.url);
}

export function MissingContentCard({ label }: { label: string }) {
  return (
    <div className="rich-message-card missing-message-card">
      <TriangleAlert aria-hidden="true" />
      <span className="rich-message-card-text">
        <strong>{label}</strong>
        <span>Kontent endi mavjud emas</span>
      </span>
    </div>
  );
}

export function UnknownMessageCard({ type }: { type: string }) {
  return (
    <div className="rich-message-card missing-message-card">
      <FileText aria-hidden="true" />
      <span className="rich-message-card-text">
        <strong>Xabar</strong>
        <span>{messageTypeLabel(type)}</span>
      </span>
    </div>
  );
}

export function PostShareCard({ message, own }: { message: Message; own: boolean }) {
  const post = message.postCard;
  if (!post) return <MissingContentCard label="Post o'chirilgan" />;
  const cover = coverUrl(post.cover);
  return (
    <article className="shared-message-card">
      {cover !== null && <img src={cover} alt="Post muqovasi" loading="lazy" decoding="async" />}
      <span className="shared-card-label">
        <Newspaper aria-hidden="true" /> Tavlo posti
      </span>
      <strong>{post.authorName || (own ? 'Sizning postingiz' : 'Post')}</strong>
      {post.body && <p>{post.body}</p>}
    </article>
  );
}

export function ListingShareCard({ message }: { message: Message }) {
  const listing = message.listingCard;
  if (!listing) return <MissingContentCard label="E'lon o'chirilgan" />;
  const cover = coverUrl(listing.cover);
  return (
    <article className="shared-message-card listing-message-card">
      {cover !== null ? (
        <img src={cover} alt="E'lon muqovasi" loading="lazy" decoding="async" />
      ) : (
        <ImageIcon className="shared-card-placeholder" aria-hidden="true" />
      )}
      <span className="shared-card-label">
        <ShoppingBag aria-hidden="true" /> Tavlo Bozor
      </span>
      <strong>{listing.title}</strong>
      <span>{formatListingPrice(listing.priceTiyin)}</span>
      <span className="shared-card-status">{listingStatusLabel(listing.status)}</span>
    </article>
  );
}

export function ProfileGiftCard({ message, own }: { message: Message; own: boolean }) {
  const gift = message.profileStyleGift;
  if (!gift) return null;
  const picture = profileArtUrl(gift.styleId);
  const name = profileArtLabel(gift.styleId);
  const label = `${own ? "Siz sovg'a qildingiz" : "Sizga sovg'a keldi"}: ${name} avatar statusi`;
  return (
    <div className="rich-message-card profile-gift-card" role="group" aria-label={label}>
      {picture !== null ? (
        <img src={picture} alt="" loading="lazy" decoding="async" />
      ) : (
        <Gift aria-hidden="true" />
      )}
      <span className="rich-message-card-text">
        <span className="profile-gift-card-header">
          <Gift aria-hidden="true" /> TAVLO GIFT
        </span>
        <strong>{name}</strong>
        <span>
          {own ? "Siz avatar statusini sovg'a qildingiz" : "Sizga avatar statusi sovg'a qilindi"}
        </span>
        <span>
          {own
            ? 'Qabul qiluvchi uni profilida namoyish eta oladi'
            : 'Endi uni profilingizda namoyish eta olasiz'}
        </span>
      </span>
    </div>
  );
}

export function ExpenseRecordCard({ message }: { message: Message }) {
  return (
    <div className="rich-message-card finance-message-card">
      <ReceiptText aria-hidden="true" />
      <span className="rich-message-card-text">
        <strong>
          {message.type === 'TESKA_ZUMOR_SETTLEMENT'
            ? 'Hisob-kitob yakunlandi'
            : 'Teska Zumor xarajati'}
        </strong>
        <span>Moliyaviy yozuv suhbatga biriktirilgan</span>
      </span>
    </div>
  );
}

export function AiActionCard({ message }: { message: Message }) {
  const action = message.tavloAi;
  if (!action) return null;
  return (
    <div className="rich-message-card ai-action-message-card">
      <Bot aria-hidden="true" />
      <span className="rich-message-card-text">
        <strong>Tavlo AI</strong>
        <span>
          {action.type === 'IMAGE_ACTIONS'
            ? 'Rasm bilan ishlash amallari tayyor'
            : "AI so'rovi qabul qilindi"}
        </span>
      </span>
    </div>
  );
}
