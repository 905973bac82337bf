// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { installFakeService, envelope } from '../../service/fake-service.test-support';
import { reportMessage } from '../../service/endpoints';
import { isReportReason, REPORT_REASONS, reportRequest, type ReportReason } from './report-reasons';

describe('the report body', () => {
  it.each<[string, ReportReason, string, object]>([
    ['no note', 'SPAM', '', { reason: 'SPAM' }],
    ['a note of blanks only', 'HARASSMENT', '  \n\t ', { reason: 'HARASSMENT' }],
    [
      'a note with blanks around it',
      'OTHER',
      '  Soxta e’lon  ',
      { reason: 'OTHER', description: 'Soxta e’lon' },
    ],
    [
      'a note as written',
      'SCAM_OR_FRAUD',
      'Pul so‘radi',
      { reason: 'SCAM_OR_FRAUD', description: 'Pul so‘radi' },
    ],
  ])('%s', async (_, reason, note, expected) => {
    expect(reportRequest(reason, note)).toEqual(expected);
    const fake = installFakeService(() => envelope({ reported: true }));
    const request = reportRequest(reason, note);
    await reportMessage('m7', request.reason, request.description);
    expect(fake.bodyOf(fake.requests.at(-1))).toEqual(expected);
  });

  it('offers the reasons in their order and accepts no other value', () => {
    expect(REPORT_REASONS.map((reason) => reason.value)).toEqual([
      'SPAM',
      'HARASSMENT',
      'HATE_SPEECH',
      'VIOLENCE',
      'ADULT_CONTENT',
      'SCAM_OR_FRAUD',
      'PROHIBITED_ITEM',
      'MISINFORMATION',
      'COPYRIGHT',
      'OTHER',
    ]);
    expect(['SPAM', 'OTHER', 'spam', '', 'ABUSE'].map(isReportReason)).toEqual([
      true,
      true,
      false,
      false,
      false,
    ]);
  });
});
