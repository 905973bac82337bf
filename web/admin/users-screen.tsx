import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { Button } from '../kit';
import { adminApi } from './admin-api';
import { formatAdminTime } from './admin-format';
import { AdminFact, AdminHead, AdminNote } from './admin-head';
import { countText, usePagedList } from './admin-lists';
import { adminKeys } from './admin-query-keys';
import { AdminSplit } from './admin-split';
import {
  AdminConfirmDialog,
  AdminSearch,
  CANCEL_TEXT,
  useAdminAction,
  useAdminSearch,
} from './admin-shared';
import type { AdminAccount, AdminAccountDetail } from './admin-types';

type AccountAction = 'ban' | 'unban' | 'spam' | 'unspam' | 'remove-post';

const ACTION_TITLES: Readonly<Record<AccountAction, string>> = {
  ban: 'Hisobni bloklash',
  unban: 'Belgini olib tashlash',
  spam: 'Spam deb belgilash',
  unspam: 'Belgini olib tashlash',
  'remove-post': 'Postni olib tashlash',
};

/** Ordinary members can be moderated; staff accounts cannot be from here. */
const MODERATABLE_RANKS: readonly string[] = ['MEMBER', 'NONE'];

export function isModeratable(staffRank: string): boolean {
  return MODERATABLE_RANKS.includes(staffRank);
}

export function actionNeedsReason(action: AccountAction): boolean {
  return action === 'ban' || action === 'spam' || action === 'remove-post';
}

function contactLine(account: Pick<AdminAccount, 'username' | 'phone'>): string {
  const handle = account.username === null ? '—' : `@${account.username}`;
  return `${handle} · ${account.phone ?? "Telefon yo'q"}`;
}

function AccountTag({ account }: { readonly account: AdminAccount }) {
  if (account.isBanned) return <span className="admin-tag is-danger">Bloklangan</span>;
  if (account.isSpam === true) return <span className="admin-tag">Spam</span>;
  return null;
}

interface AccountDetailProps {
  readonly detail: AdminAccountDetail;
  readonly onAction: (action: AccountAction) => void;
  readonly postId: string;
  readonly setPostId: (value: string) => void;
}

function AccountDetailBody({ detail, onAction, postId, setPostId }: AccountDetailProps) {
  const { account, history } = detail;
  const [askingPost, setAskingPost] = useState(false);
  return (
    <article className="admin-detail-body">
      <span className="admin-eyebrow">{account.staffRank}</span>
      <h2>{account.displayName}</h2>
      <p className="admin-row-meta">{contactLine(account)}</p>
      <dl className="admin-facts">
        <AdminFact label="Qo'shilgan" value={formatAdminTime(account.joinedAt)} />
        <AdminFact label="Postlar" value={account.postCount} />
        <AdminFact label="Shikoyatlar" value={account.reportCount} />
        <AdminFact label="Oldingi amallar" value={account.actionCount} />
      </dl>
      {account.banReason === null ? null : (
        <AdminNote title="Bloklash sababi">{account.banReason}</AdminNote>
      )}
      {account.spamReason === null ? null : (
        <AdminNote title="Spam sababi">{account.spamReason}</AdminNote>
      )}
      {isModeratable(account.staffRank) ? (
        <div className="admin-actions">
          <Button
            variant="danger"
            onClick={() => {
              onAction(account.isBanned ? 'unban' : 'ban');
            }}
          >
            {account.isBanned ? 'Blokni yechish' : 'Bloklash'}
          </Button>
          <Button
            variant="secondary"
            onClick={() => {
              onAction(account.isSpam === true ? 'unspam' : 'spam');
            }}
          >
            {account.isSpam === true ? 'Spam belgisini yechish' : 'Spam deb belgilash'}
          </Button>
          <Button
            variant="secondary"
            onClick={() => {
              setAskingPost(true);
            }}
          >
            Postni olib tashlash
          </Button>
        </div>
      ) : (
        <p className="admin-placeholder">
          Xodim hisobiga nisbatan moderatsiya amallari cheklangan.
        </p>
      )}
      {askingPost && isModeratable(account.staffRank) ? (
        <div className="admin-inline">
          <label>
            Post ID
            <input
              value={postId}
              placeholder="Post identifikatori"
              onChange={(event) => {
                setPostId(event.target.value);
              }}
            />
          </label>
          <Button
            disabled={postId.trim() === ''}
            onClick={() => {
              onAction('remove-post');
            }}
          >
            Davom etish
          </Button>
          <Button
            variant="secondary"
            onClick={() => {
              setAskingPost(false);
              setPostId('');
            }}
          >
            {CANCEL_TEXT}
          </Button>
        </div>
      ) : null}
      <section className="admin-history">
        <h3>Amallar tarixi</h3>
        {history.length === 0 ? (
          <p className="admin-placeholder">Hali amallar yo'q.</p>
        ) : (
          <ul>
            {history.map((entry) => (
              <li key={entry.id}>
                <strong>{entry.action}</strong>
                <span>{entry.reason ?? 'Sabab kiritilmagan'}</span>
                <span className="admin-row-meta">
                  {entry.actor?.displayName ?? 'Tizim'} · {formatAdminTime(entry.createdAt)}
                </span>
              </li>
            ))}
          </ul>
        )}
      </section>
    </article>
  );
}

function requestOf(
  action: AccountAction,
  userId: string,
  postId: string,
  reason: string,
): Promise<unknown> {
  switch (action) {
    case 'ban':
      return adminApi.ban(userId, true, reason);
    case 'unban':
      return adminApi.ban(userId, false);
    case 'spam':
      return adminApi.spam(userId, true, reason);
    case 'unspam':
      return adminApi.spam(userId, false);
    case 'remove-post':
      return adminApi.removePost(postId.trim(), reason);
  }
}

export function UsersScreen() {
  const { search, setSearch, deferred } = useAdminSearch();
  const [selected, setSelected] = useState<string | null>(null);
  const [pending, setPending] = useState<AccountAction | null>(null);
  const [postId, setPostId] = useState('');
  const counts = useQuery({ queryKey: adminKeys.userCounts, queryFn: adminApi.userCounts });
  const list = usePagedList(adminKeys.userList(deferred), (cursor) =>
    adminApi.users(deferred, cursor),
  );
  const detail = useQuery({
    queryKey: adminKeys.user(selected ?? ''),
    queryFn: () => adminApi.account(selected ?? ''),
    enabled: selected !== null,
  });
  const action = useAdminAction();

  const confirm = (reason: string) => {
    if (selected === null || pending === null) return;
    void action.run(() => requestOf(pending, selected, postId, reason), {
      success: 'Hisob yangilandi',
      invalidate: [adminKeys.users, adminKeys.userDetails],
      onSuccess: () => {
        setPending(null);
        setPostId('');
      },
    });
  };

  return (
    <section className="admin-screen">
      <AdminHead
        eyebrow="Xavfsizlik"
        title="Foydalanuvchilar"
        text="Hisob holati, shikoyatlar va oldingi qarorlar bir joyda."
      >
        <span className="admin-figure">{countText(counts.data?.total)} hisob</span>
        <span className="admin-figure">{countText(counts.data?.banned)} bloklangan</span>
        <span className="admin-figure">{countText(counts.data?.spam)} spam</span>
      </AdminHead>
      <AdminSearch
        value={search}
        placeholder="Ism, @username yoki telefon orqali qidiring"
        onChange={(value) => {
          setSearch(value);
          setSelected(null);
        }}
      />
      <AdminSplit
        list={list}
        selected={selected}
        onSelect={(id) => {
          setSelected(id);
          setPostId('');
        }}
        placeholder="Hisob tafsilotlari uchun foydalanuvchini tanlang."
        detail={detail}
        renderDetail={(account) => (
          <AccountDetailBody
            key={selected}
            detail={account}
            onAction={setPending}
            postId={postId}
            setPostId={setPostId}
          />
        )}
        row={(account) => (
          <>
            <span className="admin-row-title">
              {account.displayName}
              <AccountTag account={account} />
            </span>
            <span>{contactLine(account)}</span>
            <span className="admin-row-meta">
              {account.reportCount} shikoyat · {account.actionCount} amal
            </span>
          </>
        )}
      />
      {pending === null ? null : (
        <AdminConfirmDialog
          key={pending}
          title={ACTION_TITLES[pending]}
          description="O'zgarish serverda qayd etiladi va foydalanuvchiga darhol ta'sir qiladi."
          confirmLabel="Tasdiqlash"
          reasonRequired={actionNeedsReason(pending)}
          busy={action.busy}
          onClose={() => {
            setPending(null);
          }}
          onConfirm={confirm}
        />
      )}
    </section>
  );
}
