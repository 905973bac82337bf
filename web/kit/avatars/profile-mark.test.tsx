import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { ProfileMark, type ProfileMarkProps } from './profile-mark';

afterEach(cleanup);

describe('ProfileMark', () => {
  it.each<[string, ProfileMarkProps, string]>([
    [
      'a spam flag over a badge and verification',
      { isSpam: true, profileBadge: 'sun', isVerified: true },
      'Spam deb belgilangan',
    ],
    [
      'the badge picture over official and verified',
      { profileBadge: 'sun', isOfficial: true, isVerified: true },
      'Quyosh profil nishoni',
    ],
    [
      'the style picture when the badge has none',
      { profileBadge: 'volcano', profileStyle: 'moon' },
      'Oy profil nishoni',
    ],
    ['official over verified', { isOfficial: true, isVerified: true }, 'Rasmiy hisob'],
    ['verified alone', { isVerified: true, profileBadge: 'Sun' }, 'Tasdiqlangan hisob'],
  ])('shows %s', (_, props, name) => {
    render(<ProfileMark {...props} />);
    const marks = screen.getAllByRole('img');
    expect(marks).toHaveLength(1);
    expect(marks[0]).toHaveAccessibleName(name);
    expect(marks[0]).toHaveClass('profile-mark');
  });

  it('shows nothing for an ordinary user', () => {
    const { container } = render(<ProfileMark profileBadge={null} profileStyle="../../x" />);
    expect(container).toBeEmptyDOMElement();
  });

  it('sizes the badge picture at 16 pixels', () => {
    render(<ProfileMark profileBadge="crown" />);
    const art = screen.getByRole('img', { name: 'Crown profil nishoni' });
    expect(art).toHaveClass('profile-mark-art');
    expect(art).toHaveAttribute('width', '16');
    expect(art).toHaveAttribute('height', '16');
  });
});
