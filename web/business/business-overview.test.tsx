import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { ManagedBusinessSchema } from '../service/types';
import { BusinessOverview } from './business-overview';
import { managedBusinessJson } from './shared/business.test-support';

afterEach(cleanup);

function figure(label: string): readonly [string, string] {
  const shown = screen.getByText(label, { selector: 'dt' }).parentElement;
  return [
    shown?.querySelector('strong')?.textContent ?? '',
    shown?.querySelector('span')?.textContent ?? '',
  ];
}

describe('the overview figures', () => {
  it('write the rating and the views in the Uzbek number format', () => {
    const business = ManagedBusinessSchema.parse(
      managedBusinessJson({ rating: 4.8, reviewCount: 1250, stats: { views: 12_345 } }),
    );
    render(
      <BusinessOverview
        business={business}
        appointments={[]}
        onOpenAppointments={() => undefined}
        onOpenServices={() => undefined}
        onOpenTeam={() => undefined}
      />,
    );
    expect(figure('Reyting')).toEqual(['4,8', '1\u00a0250 ta sharh']);
    expect(figure("Ko'rishlar")).toEqual(['12\u00a0345', 'Jami profil ochilishi']);
  });
});
