import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { Button, joinClassNames } from '../kit';
import { adminApi, type StaffRole } from './admin-api';
import { formatAdminTime } from './admin-format';
import { AdminHead } from './admin-head';
import { adminKeys } from './admin-query-keys';
import {
  AdminConfirmDialog,
  AdminListState,
  AdminSearch,
  useAdminAction,
  useAdminSearch,
} from './admin-shared';
import {
  OPERATIONS_ROLES,
  type FeatureFlag,
  type ModerationStaffMember,
  type OperationsRole,
  type OperationsStaffMember,
} from './admin-types';

export const OPERATIONS_ROLE_LABELS: Readonly<Record<OperationsRole, string>> = {
  NONE: "Huquq yo'q",
  TAXI: 'Taksi',
  DELIVERY: 'Yetkazib berish',
  BOTH: 'Ikkalasi',
};

function isOperationsRole(value: string): value is OperationsRole {
  return (OPERATIONS_ROLES as readonly string[]).includes(value);
}

function contactOf(person: { username: string | null; phone: string }): string {
  return `${person.username === null ? '—' : `@${person.username}`} · ${person.phone}`;
}

/** The role a staff button gives, or null for a rank nobody changes from here. */
export function staffRoleChange(staffRank: string): StaffRole | null {
  if (staffRank === 'SUPER_ADMIN') return null;
  return staffRank === 'MODERATOR' ? 'MEMBER' : 'MODERATOR';
}

export function ModeratorsScreen() {
  const { search, setSearch, deferred } = useAdminSearch();
  const [pending, setPending] = useState<{
    member: ModerationStaffMember;
    role: StaffRole;
  } | null>(null);
  const staff = useQuery({
    queryKey: adminKeys.staffList(deferred),
    queryFn: () => adminApi.staff(deferred),
  });
  const action = useAdminAction();
  const items = staff.data?.items ?? [];
  return (
    <section className="admin-screen">
      <AdminHead
        eyebrow="Ruxsatlar"
        title="Moderatorlar"
        text="Ism, username yoki telefon orqali odamni toping va moderatsiya huquqini bering."
      />
      <AdminSearch
        value={search}
        onChange={setSearch}
        placeholder="Xodim yoki foydalanuvchini qidiring"
      />
      <AdminListState
        loading={staff.isPending}
        error={staff.isError}
        empty={items.length === 0}
        onRetry={() => void staff.refetch()}
      >
        <ul className="admin-cards">
          {items.map((member) => {
            const role = staffRoleChange(member.staffRank);
            return (
              <li key={member.id} className="admin-card">
                <strong>{member.displayName}</strong>
                <span className="admin-row-meta">{contactOf(member)}</span>
                <span className="admin-tag">{member.staffRank}</span>
                {role === null ? null : (
                  <Button
                    variant={role === 'MEMBER' ? 'danger' : 'primary'}
                    onClick={() => {
                      setPending({ member, role });
                    }}
                  >
                    {role === 'MEMBER' ? 'Huquqni bekor qilish' : 'Moderator qilish'}
                  </Button>
                )}
              </li>
            );
          })}
        </ul>
      </AdminListState>
      {pending === null ? null : (
        <AdminConfirmDialog
          key={`${pending.member.id}-${pending.role}`}
          title="Moderator huquqi"
          description={
            <>
              <bdi>{pending.member.displayName}</bdi>
              {` uchun ${
                pending.role === 'MODERATOR'
                  ? 'moderator huquqini berish'
                  : 'moderator huquqini bekor qilish'
              }ni tasdiqlang.`}
            </>
          }
          confirmLabel="Tasdiqlash"
          busy={action.busy}
          onClose={() => {
            setPending(null);
          }}
          onConfirm={() => {
            void action.run(() => adminApi.setStaff(pending.member.id, pending.role), {
              success: 'Moderator huquqi yangilandi',
              invalidate: [adminKeys.staff],
              onSuccess: () => {
                setPending(null);
              },
            });
          }}
        />
      )}
    </section>
  );
}

export function OperatorsScreen() {
  const { search, setSearch, deferred } = useAdminSearch();
  const [pending, setPending] = useState<{
    member: OperationsStaffMember;
    role: OperationsRole;
  } | null>(null);
  const operators = useQuery({
    queryKey: adminKeys.operationsStaffList(deferred),
    queryFn: () => adminApi.operationsStaff(deferred),
  });
  const action = useAdminAction();
  const items = operators.data ?? [];
  return (
    <section className="admin-screen">
      <AdminHead
        eyebrow="Transport ruxsatlari"
        title="Operatorlar"
        text="Taksi va yetkazib berish dispetcherlariga kirishni boshqaring. Tavloiy biznesga biriktirish alohida bosqich bo'ladi."
      />
      <AdminSearch
        value={search}
        onChange={setSearch}
        placeholder="Operator yoki foydalanuvchini qidiring"
      />
      <AdminListState
        loading={operators.isPending}
        error={operators.isError}
        empty={items.length === 0}
        onRetry={() => void operators.refetch()}
      >
        <ul className="admin-cards">
          {items.map((member) => (
            <li key={member.id} className="admin-card">
              <strong>{member.displayName}</strong>
              <span className="admin-row-meta">{contactOf(member)}</span>
              <span className="admin-tag">{OPERATIONS_ROLE_LABELS[member.operationsRole]}</span>
              <label className="admin-select">
                Rol
                {/* Shows the saved role until a change is confirmed and saved. */}
                <select
                  value={member.operationsRole}
                  onChange={(event) => {
                    const role = event.target.value;
                    if (isOperationsRole(role) && role !== member.operationsRole) {
                      setPending({ member, role });
                    }
                  }}
                >
                  {OPERATIONS_ROLES.map((role) => (
                    <option key={role} value={role}>
                      {OPERATIONS_ROLE_LABELS[role]}
                    </option>
                  ))}
                </select>
              </label>
            </li>
          ))}
        </ul>
      </AdminListState>
      {pending === null ? null : (
        <AdminConfirmDialog
          key={`${pending.member.id}-${pending.role}`}
          title="Transport huquqini o'zgartirish"
          description={
            <>
              <bdi>{pending.member.displayName}</bdi>
              {` uchun ${OPERATIONS_ROLE_LABELS[pending.role]} rolini saqlaysizmi? Bu dispetcher konsoliga kirishni o'zgartiradi.`}
            </>
          }
          confirmLabel="Saqlash"
          busy={action.busy}
          onClose={() => {
            setPending(null);
          }}
          onConfirm={() => {
            void action.run(() => adminApi.setOperationsRole(pending.member.id, pending.role), {
              success: 'Transport huquqi yangilandi',
              invalidate: [adminKeys.operationsStaff],
              onSuccess: () => {
                setPending(null);
              },
            });
          }}
        />
      )}
    </section>
  );
}

export function flagSwitchName(flag: Pick<FeatureFlag, 'title' | 'enabled'>): string {
  return `${flag.title}: ${flag.enabled ? 'yoqilgan' : "o'chirilgan"}`;
}

export function FeatureFlagsScreen() {
  const [pending, setPending] = useState<FeatureFlag | null>(null);
  const flags = useQuery({ queryKey: adminKeys.flags, queryFn: adminApi.flags });
  const action = useAdminAction();
  const items = flags.data?.items ?? [];
  return (
    <section className="admin-screen">
      <AdminHead
        eyebrow="Platforma"
        title="Funksiya bayroqlari"
        text="O'zgarish barcha mos mijozlarga ta'sir qilishi mumkin. Har bir almashtirish tasdiqlanadi."
      />
      <AdminListState
        loading={flags.isPending}
        error={flags.isError}
        empty={items.length === 0}
        onRetry={() => void flags.refetch()}
      >
        <ul className="admin-cards">
          {items.map((flag) => (
            <li key={flag.key} className="admin-card admin-flag">
              <div>
                <strong>{flag.title}</strong>
                <p>{flag.description}</p>
                <span className="admin-row-meta">
                  {flag.key} · {formatAdminTime(flag.updatedAt)}
                </span>
              </div>
              <button
                type="button"
                role="switch"
                aria-checked={flag.enabled}
                aria-label={flagSwitchName(flag)}
                className={joinClassNames('admin-switch', flag.enabled && 'is-on')}
                onClick={() => {
                  setPending(flag);
                }}
              >
                <span aria-hidden="true" />
              </button>
            </li>
          ))}
        </ul>
      </AdminListState>
      {pending === null ? null : (
        <AdminConfirmDialog
          key={pending.key}
          title="Funksiya holatini o'zgartirish"
          description={`${pending.title} funksiyasini ${pending.enabled ? "o'chirish" : 'yoqish'}ni tasdiqlang.`}
          confirmLabel="Tasdiqlash"
          busy={action.busy}
          onClose={() => {
            setPending(null);
          }}
          onConfirm={() => {
            void action.run(() => adminApi.setFlag(pending.key, !pending.enabled), {
              success: 'Funksiya holati yangilandi',
              invalidate: [adminKeys.flags],
              onSuccess: () => {
                setPending(null);
              },
            });
          }}
        />
      )}
    </section>
  );
}
