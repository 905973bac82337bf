import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeGoogleMaps, type FakeMapsKnobs } from './fake-google-maps.test-support';

const loader = vi.hoisted(() => ({
  key: 'test-maps-key',
  setOptions: vi.fn(),
}));

vi.mock('../../service/config', () => ({
  appConfig: {
    get GOOGLE_MAPS_API_KEY() {
      return loader.key;
    },
  },
}));

// The installed loader, its script bootstrap replaced by the fake already on the page.
vi.mock('@googlemaps/js-api-loader', () => ({
  setOptions: loader.setOptions,
  importLibrary: (name: string) =>
    (
      window as unknown as { google: { maps: { importLibrary(name: string): Promise<unknown> } } }
    ).google.maps.importLibrary(name),
}));

async function freshBootstrap(knobs: FakeMapsKnobs = {}) {
  vi.resetModules();
  const fake = installFakeGoogleMaps(window, knobs);
  return { fake, bootstrap: await import('./maps-bootstrap') };
}

beforeEach(() => {
  loader.key = 'test-maps-key';
  loader.setOptions.mockClear();
});

afterEach(() => {
  delete (window as { google?: unknown }).google;
});

describe('maps loader settings', () => {
  it('applies the key, version, language and region once per page', async () => {
    loader.key = '  test-maps-key ';
    const { bootstrap } = await freshBootstrap();
    bootstrap.configureMapsLoader();
    bootstrap.configureMapsLoader();
    expect(loader.setOptions).toHaveBeenCalledTimes(1);
    expect(loader.setOptions).toHaveBeenCalledWith({
      key: 'test-maps-key',
      v: 'quarterly',
      language: 'uz',
      region: 'UZ',
    });
  });

  it.each(['', '   '])('throws naming the entry for the key %j, and loads reject', async (key) => {
    loader.key = key;
    const { bootstrap, fake } = await freshBootstrap();
    expect(() => {
      bootstrap.configureMapsLoader();
    }).toThrow(/GOOGLE_MAPS_API_KEY/);
    await expect(bootstrap.loadMapsLibrary()).rejects.toThrow(/GOOGLE_MAPS_API_KEY/);
    expect(fake.imports).toEqual([]);
    // Not kept: a later call tries again.
    loader.key = 'test-maps-key';
    await expect(bootstrap.loadMapsLibrary()).resolves.toHaveProperty('Map');
  });
});

describe('library loaders', () => {
  it('share one import between concurrent callers, per library', async () => {
    const { bootstrap, fake } = await freshBootstrap();
    const [first, second] = await Promise.all([
      bootstrap.loadMapsLibrary(),
      bootstrap.loadMapsLibrary(),
      bootstrap.loadRoutesLibrary(),
      bootstrap.loadGeocodingLibrary(),
    ]);
    expect(first).toBe(second);
    expect(fake.imports).toEqual(['maps', 'routes', 'geocoding']);
  });

  it('drop a rejected import so the next call tries again', async () => {
    const { bootstrap, fake } = await freshBootstrap({ failImports: 1 });
    await expect(bootstrap.loadRoutesLibrary()).rejects.toThrow(/could not load/);
    await expect(bootstrap.loadRoutesLibrary()).resolves.toHaveProperty('DirectionsService');
    expect(fake.imports).toEqual(['routes', 'routes']);
  });
});

describe('reverseGeocodePoint', () => {
  const point = { lat: 41.3262, lng: 69.2348 };

  it.each([
    ['found', 'Chorsu bozori'],
    // No named component: the formatted address up to its first comma.
    ['untitled', "Sag'bon ko'chasi 12"],
  ] as const)('titles a %s result %j', async (geocode, title) => {
    const { bootstrap, fake } = await freshBootstrap({ geocode });
    await expect(bootstrap.reverseGeocodePoint(point)).resolves.toEqual({
      ...point,
      title,
      address: "Sag'bon ko'chasi 12, Olmazor tumani, Toshkent",
      placeId: 'fake-place-chorsu',
    });
    expect(fake.geocodeRequests).toEqual([{ location: point, region: 'UZ' }]);
  });

  it('rejects when nothing is found', async () => {
    const { bootstrap } = await freshBootstrap({ geocode: 'none' });
    await expect(bootstrap.reverseGeocodePoint(point)).rejects.toThrow(
      'No address was found for this point.',
    );
  });
});

describe('overlays and draft pins', () => {
  it('place the element by its anchor in the clickable pane and remove it with the overlay', async () => {
    const { bootstrap } = await freshBootstrap();
    const { Map } = await bootstrap.loadMapsLibrary();
    const container = document.createElement('div');
    const map = new Map(container, { center: bootstrap.DEFAULT_MAP_CENTER, zoom: 12 });
    const pin = bootstrap.createDraftPin('dropoff');
    const overlay = bootstrap.createMapOverlay({ lat: 41.3121, lng: 69.2807 }, pin, 'bottom');
    overlay.setMap(map);
    const wrapper = pin.parentElement;
    expect(wrapper).toHaveClass('delivery-map-overlay');
    expect(wrapper?.style.transform).toBe('translate(-50%, -100%)');
    // The fake projects 4000 px per degree from the centre.
    expect(parseFloat(wrapper?.style.left ?? '')).toBeCloseTo(4);
    expect(parseFloat(wrapper?.style.top ?? '')).toBeCloseTo(-4);
    expect(pin).toHaveAttribute('title', 'Borish');
    expect(pin).toHaveTextContent('BQayerga');
    bootstrap.clearMapOverlays([overlay]);
    expect(container.contains(pin)).toBe(false);
  });

  it('title a draft pin with its address when it has one', async () => {
    const { bootstrap } = await freshBootstrap();
    const pin = bootstrap.createDraftPin('pickup', 'Chorsu bozori');
    expect(pin).toHaveClass('operations-draft-pin', 'pickup');
    expect(pin).toHaveAttribute('title', 'Chorsu bozori');
    expect(pin).toHaveTextContent('AQayerdan');
  });
});
