// The services and team sections of a business: the lists, their status lines and dialogs.
import { Pencil, Plus, Trash2 } from 'lucide-react';
import type { ReactNode } from 'react';
import { useSessionStore } from '../../service/session-store';
import type { BusinessService, ManagedBusiness, StaffMember } from '../../service/types';
import { Button, EmptyState, formatPrice, nameInitials, useDialogSession } from '../../kit';
import {
  NEW_RECORD_ID,
  recordKey,
  useCatalogueChanges,
  type CatalogueChanges,
  type CatalogueKind,
} from './catalogue-changes';
import { CatalogueFeedback } from './catalogue-feedback';
import { CatalogueRemovalDialog } from './catalogue-removal-dialog';
import { closeAndRestoreFocus } from '../shared/close-and-restore-focus';
import { useOperationFocus, type OperationFocus } from '../shared/operation-focus';

type Begin = OperationFocus['begin'];
import { ServiceDialog } from './service-dialog';
import { StaffDialog } from './staff-dialog';

export const READ_ONLY_TEXT = "O'zgartirishlar uchun administrator huquqi kerak.";

export type CatalogueMode = 'services' | 'team';

/** What the services column of a member reads. */
export function staffServicesText(
  member: Pick<StaffMember, 'serviceIds'>,
  services: readonly Pick<BusinessService, 'id' | 'name'>[],
): string {
  if (member.serviceIds.length === 0) return 'Barcha xizmatlar';
  const names = member.serviceIds
    .map((id) => services.find((service) => service.id === id)?.name)
    .filter((name): name is string => name !== undefined);
  return names.length > 0 ? names.join(', ') : `${String(member.serviceIds.length)} xizmat`;
}

export function staffStatusText(member: Pick<StaffMember, 'isActive' | 'hasAccount'>): string {
  if (!member.isActive) return 'Faolsiz profil';
  return member.hasAccount ? 'Tavlo akkaunti ulangan' : 'Ichki profil';
}

interface Removal {
  readonly kind: CatalogueKind;
  readonly id: string;
  readonly name: string;
}

interface ViewProps {
  readonly business: ManagedBusiness;
  readonly changes: CatalogueChanges;
  readonly begin: Begin;
  readonly onAdd: () => void;
  readonly onEdit: (id: string) => void;
  readonly onRemove: (removal: Removal) => void;
}

function Heading({
  eyebrow,
  title,
  text,
  action,
  canEdit,
}: {
  readonly eyebrow: string;
  readonly title: string;
  readonly text: string;
  readonly action: ReactNode;
  readonly canEdit: boolean;
}) {
  return (
    <header className="business-section-heading">
      <div>
        <span className="business-eyebrow">{eyebrow}</span>
        <h2>{title}</h2>
        <p>{text}</p>
      </div>
      {canEdit ? action : <p className="catalog-read-only">{READ_ONLY_TEXT}</p>}
    </header>
  );
}

function useRetry(props: ViewProps, kind: CatalogueKind, id: string, name: string) {
  const change = props.changes.latest.get(recordKey(kind, id));
  return () => {
    if (change === undefined) return;
    if (change.input.action === 'remove') {
      props.onRemove({ kind, id, name });
      return;
    }
    props.changes.run(change.input, () => props.begin(id, null, 'retry'));
  };
}

function ServiceCard({ service, ...props }: ViewProps & { readonly service: BusinessService }) {
  const { changes, begin } = props;
  const pending = changes.isPending('services', service.id);
  const retry = useRetry(props, 'services', service.id, service.name);
  return (
    <li
      className="service-card"
      data-operation-id={service.id}
      data-inactive={!service.isActive}
      tabIndex={-1}
    >
      <div className="service-card-top">
        <strong>{service.name}</strong>
        {changes.canEdit ? (
          <button
            type="button"
            role="switch"
            className="compact-toggle"
            aria-checked={service.isActive}
            aria-label={`${service.name}: mijozlarga ko'rinishi`}
            title={service.isActive ? 'Xizmatni yashirish' : "Xizmatni ko'rsatish"}
            data-operation-action="availability"
            disabled={pending}
            onClick={() => {
              changes.run(
                {
                  kind: 'services',
                  id: service.id,
                  action: 'availability',
                  next: !service.isActive,
                },
                () => begin(service.id),
              );
            }}
          />
        ) : null}
      </div>
      <p>{service.description ?? 'Tavsif kiritilmagan'}</p>
      <div className="service-card-facts">
        <span>{service.durationMin} daqiqa</span>
        <span>{formatPrice(service.price.tiyin, service.price.currency)}</span>
        <span>{service.isActive ? "Mijozlarga ko'rinadi" : 'Yashirilgan'}</span>
      </div>
      {changes.canEdit ? (
        <div className="service-card-actions">
          <Button
            variant="secondary"
            data-operation-action="edit"
            aria-label={`${service.name}: tahrirlash`}
            disabled={pending}
            onClick={() => {
              props.onEdit(service.id);
            }}
          >
            <Pencil aria-hidden="true" size={14} />
            Tahrirlash
          </Button>
          <Button
            variant="danger"
            data-operation-action="remove"
            aria-label={`${service.name}: olib tashlash`}
            disabled={pending}
            onClick={() => {
              props.onRemove({ kind: 'services', id: service.id, name: service.name });
            }}
          >
            <Trash2 aria-hidden="true" size={14} />
            Olib tashlash
          </Button>
        </div>
      ) : null}
      <CatalogueFeedback
        change={changes.latest.get(recordKey('services', service.id))}
        pending={pending}
        name={service.name}
        retry={retry}
      />
    </li>
  );
}

function ServicesView(props: ViewProps) {
  const { business, changes } = props;
  const addSaving = changes.isPending('services', NEW_RECORD_ID);
  const addButton = (
    <Button disabled={addSaving} onClick={props.onAdd}>
      <Plus aria-hidden="true" size={16} />
      Xizmat qo'shish
    </Button>
  );
  return (
    <>
      <Heading
        eyebrow="TAKLIFLAR KATALOGI"
        title="Xizmatlar"
        text="Narx, davomiylik va bandlov mavjudligini boshqaring."
        action={addButton}
        canEdit={changes.canEdit}
      />
      {business.services.length === 0 ? (
        <EmptyState
          icon={<Plus aria-hidden="true" />}
          title="Birinchi xizmatni qo'shing"
          description="Mijozlar band qilishi mumkin bo'lgan xizmatlar shu yerda turadi."
        >
          {changes.canEdit ? addButton : null}
        </EmptyState>
      ) : (
        <ul className="service-grid">
          {business.services.map((service) => (
            <ServiceCard key={service.id} service={service} {...props} />
          ))}
        </ul>
      )}
    </>
  );
}

function StaffRow({ member, ...props }: ViewProps & { readonly member: StaffMember }) {
  const { changes, begin, business } = props;
  const pending = changes.isPending('staff', member.id);
  const retry = useRetry(props, 'staff', member.id, member.displayName);
  return (
    <tr data-operation-id={member.id} data-inactive={!member.isActive} tabIndex={-1}>
      <td>
        <span className="team-member">
          <span className="team-initials" aria-hidden="true">
            {nameInitials(member.displayName)}
          </span>
          <span>
            <strong>{member.displayName}</strong>
            <small>{staffStatusText(member)}</small>
          </span>
        </span>
      </td>
      <td>{member.title ?? 'Mutaxassis'}</td>
      <td>
        {member.isActive ? (
          <button
            type="button"
            role="switch"
            className="compact-toggle compact-toggle-labelled"
            aria-checked={member.isBookable}
            aria-label={`${member.displayName}: bandlov mavjudligi`}
            data-operation-action="availability"
            disabled={pending || !changes.canEdit}
            onClick={() => {
              changes.run(
                { kind: 'staff', id: member.id, action: 'availability', next: !member.isBookable },
                () => begin(member.id),
              );
            }}
          >
            {member.isBookable ? 'Ochiq' : 'Yopiq'}
          </button>
        ) : (
          <span className="team-inactive">
            Faolsiz
            {changes.canEdit ? (
              <Button
                variant="secondary"
                data-operation-action="restore"
                aria-label={`${member.displayName}: faollashtirish`}
                disabled={pending}
                onClick={() => {
                  changes.run({ kind: 'staff', id: member.id, action: 'restore' }, () =>
                    begin(member.id),
                  );
                }}
              >
                Faollashtirish
              </Button>
            ) : null}
          </span>
        )}
      </td>
      <td>{staffServicesText(member, business.services)}</td>
      <td>
        {changes.canEdit ? (
          <span className="team-actions">
            <Button
              variant="ghost"
              title="Tahrirlash"
              data-operation-action="edit"
              aria-label={`${member.displayName}: tahrirlash`}
              disabled={pending}
              onClick={() => {
                props.onEdit(member.id);
              }}
            >
              <Pencil aria-hidden="true" size={14} />
            </Button>
            <Button
              variant="ghost"
              title="Olib tashlash"
              data-operation-action="remove"
              aria-label={`${member.displayName}: olib tashlash`}
              disabled={pending}
              onClick={() => {
                props.onRemove({ kind: 'staff', id: member.id, name: member.displayName });
              }}
            >
              <Trash2 aria-hidden="true" size={14} />
            </Button>
          </span>
        ) : null}
        <CatalogueFeedback
          change={changes.latest.get(recordKey('staff', member.id))}
          pending={pending}
          name={member.displayName}
          retry={retry}
        />
      </td>
    </tr>
  );
}

function TeamView(props: ViewProps) {
  const { business, changes } = props;
  const addSaving = changes.isPending('staff', NEW_RECORD_ID);
  const addButton = (
    <Button disabled={addSaving} onClick={props.onAdd}>
      <Plus aria-hidden="true" size={16} />
      A'zo qo'shish
    </Button>
  );
  return (
    <>
      <Heading
        eyebrow="JAMOA VA ROLLAR"
        title="Jamoa"
        text="Kim mijozlarni qabul qilishi va qaysi xizmatlarni bajarishini belgilang."
        action={addButton}
        canEdit={changes.canEdit}
      />
      {business.staff.length === 0 ? (
        <EmptyState
          icon={<Plus aria-hidden="true" />}
          title="Jamoa hali qo'shilmagan"
          description="Xodimlar, mutaxassislar va qabul operatorlarini qo'shing."
        >
          {changes.canEdit ? addButton : null}
        </EmptyState>
      ) : (
        <table className="team-table">
          <thead>
            <tr>
              <th scope="col">Jamoa a'zosi</th>
              <th scope="col">Lavozim</th>
              <th scope="col">Bandlov</th>
              <th scope="col">Xizmatlar</th>
              <th scope="col">
                <span className="sr-only">Amallar</span>
              </th>
            </tr>
          </thead>
          <tbody>
            {business.staff.map((member) => (
              <StaffRow key={member.id} member={member} {...props} />
            ))}
          </tbody>
        </table>
      )}
    </>
  );
}

function CatalogueView({
  business,
  mode,
}: {
  readonly business: ManagedBusiness;
  readonly mode: CatalogueMode;
}) {
  const changes = useCatalogueChanges(business);
  const { regionRef, begin } = useOperationFocus();
  const adding = useDialogSession<true>();
  const editing = useDialogSession<string>();
  const removing = useDialogSession<Removal>();
  const kind: CatalogueKind = mode === 'services' ? 'services' : 'staff';
  const region = () => regionRef.current;

  const props: ViewProps = {
    business,
    changes,
    begin,
    onAdd: () => {
      adding.open(true);
    },
    onEdit: (id) => {
      editing.open(id);
    },
    onRemove: (removal) => {
      removing.open(removal);
    },
  };

  const editedId = editing.session?.value ?? null;
  const editedService = business.services.find((service) => service.id === editedId);
  const editedMember = business.staff.find((member) => member.id === editedId);

  return (
    <section
      ref={regionRef}
      tabIndex={-1}
      className="business-catalog"
      aria-label={mode === 'services' ? 'Xizmatlar katalogi' : "Jamoa ro'yxati"}
    >
      {mode === 'services' ? <ServicesView {...props} /> : <TeamView {...props} />}

      {adding.session !== null && kind === 'services' ? (
        <ServiceDialog
          key={adding.session.id}
          businessId={business.id}
          onClose={() => {
            closeAndRestoreFocus(adding.dismiss, region(), null);
          }}
        />
      ) : null}
      {adding.session !== null && kind === 'staff' ? (
        <StaffDialog
          key={adding.session.id}
          business={business}
          onClose={() => {
            closeAndRestoreFocus(adding.dismiss, region(), null);
          }}
        />
      ) : null}
      {editing.session !== null && editedService !== undefined && kind === 'services' ? (
        <ServiceDialog
          key={editing.session.id}
          businessId={business.id}
          service={editedService}
          onClose={() => {
            closeAndRestoreFocus(editing.dismiss, region(), editedService.id);
          }}
        />
      ) : null}
      {editing.session !== null && editedMember !== undefined && kind === 'staff' ? (
        <StaffDialog
          key={editing.session.id}
          business={business}
          staff={editedMember}
          onClose={() => {
            closeAndRestoreFocus(editing.dismiss, region(), editedMember.id);
          }}
        />
      ) : null}
      {removing.session !== null ? (
        <CatalogueRemovalDialog
          key={removing.session.id}
          business={business}
          kind={removing.session.value.kind}
          record={removing.session.value}
          beginFocus={(dialog) => begin(removing.session?.value.id ?? '', dialog, 'remove')}
          onClose={() => {
            closeAndRestoreFocus(removing.dismiss, region(), removing.session?.value.id ?? null);
          }}
        />
      ) : null}
    </section>
  );
}

/** The services or team section of a business. */
export function BusinessCatalogue({
  business,
  mode,
}: {
  readonly business: ManagedBusiness;
  readonly mode: CatalogueMode;
}) {
  const viewerId = useSessionStore((state) => state.viewer?.id ?? '');
  return <CatalogueView key={`${viewerId}:${business.id}`} business={business} mode={mode} />;
}
