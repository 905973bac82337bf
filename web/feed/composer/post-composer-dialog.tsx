import { useQueryClient } from '@tanstack/react-query';
import {
  BarChart3,
  ImagePlus,
  LoaderCircle,
  Plus,
  Trash2,
  Type,
  X,
  type LucideIcon,
} from 'lucide-react';
import { useEffect, useId, useMemo, useRef, useState, type SubmitEvent } from 'react';
import { toast } from 'sonner';
import { isVideoFile } from '../../composer';
import { errorMessage } from '../../service/api-error';
import type { PostVisibility } from '../../service/endpoints';
import { useSessionStore } from '../../service/session-store';
import { Avatar } from '../../kit/avatars';
import { Button, DIALOG_AUTOFOCUS_ATTRIBUTE, IconButton, useModalDialog } from '../../kit';
import { refetchFeedAndReels } from '../feed-keys';
import {
  addFiles,
  BODY_MAX_LENGTH,
  DURATION_CHOICES,
  hasRepeatedOptions,
  isPublishable,
  POLL_OPTION_MAX_LENGTH,
  POLL_OPTIONS_MAX,
  POLL_OPTIONS_MIN,
  type ComposerMode,
  type DurationChoice,
} from './composer-rules';
import { ComposedPost, EarlierVersionPublished, publishPost } from './publish-post';

export const COMPOSER_TEXTS = {
  eyebrow: 'YANGI NASHR',
  title: 'Post yaratish',
  close: 'Yopish',
  modes: 'Post turi',
  unknownName: 'Tavlo foydalanuvchisi',
  visibility: "Postni kim ko'rishi mumkin",
  bodyPoll: "So'rovnoma savoli",
  body: 'Post matni',
  hintPoll: 'Savolingizni yozing…',
  hintMedia: 'Rasm yoki video haqida yozing…',
  hintPost: 'Nimani ulashmoqchisiz?',
  choose: 'Rasm yoki video tanlang',
  chooseLine: '10 tagacha rasm yoki 92 soniyagacha bitta MP4 video',
  removeFile: ' faylini olib tashlash',
  chooseMore: ' Boshqa fayl tanlash',
  options: 'Javob variantlari',
  optionsOf: ' / 10',
  option: '-javob',
  removeOption: 'Javobni olib tashlash',
  repeated: 'Javoblar takrorlanmasligi kerak.',
  addOption: " Javob qo'shish",
  multiple: 'Bir nechta javob',
  multipleLine: 'Odamlar bir necha variantni tanlashi mumkin',
  anonymous: 'Anonim ovoz berish',
  anonymousLine: "Kim qaysi javobni tanlagani ko'rinmaydi",
  duration: 'Davomiyligi',
  durationLine: "So'rovnoma qachon yopiladi",
  bodyOf: ' / 5 000',
  publish: "E'lon qilish",
  publishing: 'Tayyorlanmoqda…',
  published: "Post e'lon qilindi",
  pollPublished: "So'rovnoma e'lon qilindi",
  earlierPublished:
    "Postning avvalgi varianti e'lon qilindi. Tuzatishingiz shu yerda: uni yangi post sifatida e'lon qilishingiz mumkin.",
} as const;

export const FILE_ACCEPT = 'image/*,video/mp4,video/quicktime,video/x-m4v,.m4v';

const MODES: readonly { mode: ComposerMode; label: string; Icon: LucideIcon }[] = [
  { mode: 'post', label: ' Matn', Icon: Type },
  { mode: 'media', label: ' Rasm / video', Icon: ImagePlus },
  { mode: 'poll', label: " So'rovnoma", Icon: BarChart3 },
];

const VISIBILITIES: readonly { value: PostVisibility; label: string }[] = [
  { value: 'PUBLIC', label: 'Barchaga ochiq' },
  { value: 'FOLLOWERS', label: 'Kuzatuvchilarga' },
];

const countFormat = new Intl.NumberFormat('uz-UZ');

/** Object URLs of the chosen files, released when the list changes or the dialog goes. */
function usePreviewUrls(files: readonly File[]): string[] {
  const urls = useMemo(() => files.map((file) => URL.createObjectURL(file)), [files]);
  useEffect(
    () => () => {
      for (const url of urls) URL.revokeObjectURL(url);
    },
    [urls],
  );
  return urls;
}

export interface PostComposerDialogProps {
  readonly mode: ComposerMode;
  readonly onClose: () => void;
}

export default function PostComposerDialog({ mode: openedMode, onClose }: PostComposerDialogProps) {
  const client = useQueryClient();
  const viewer = useSessionStore((state) => state.viewer);
  const { dialogRef, close } = useModalDialog(onClose);
  const [mode, setMode] = useState<ComposerMode>(openedMode);
  const [body, setBody] = useState('');
  const [files, setFiles] = useState<readonly File[]>([]);
  const [visibility, setVisibility] = useState<PostVisibility>('PUBLIC');
  const [options, setOptions] = useState<readonly string[]>(['', '']);
  const [multiple, setMultiple] = useState(false);
  const [anonymous, setAnonymous] = useState(true);
  const [duration, setDuration] = useState<DurationChoice['value']>('');
  const [publishing, setPublishing] = useState(false);
  // The first version landed after all: the correction stays here, unpublished.
  const [earlierPublished, setEarlierPublished] = useState(false);
  // The post being composed until the dialog closes: its nonces and the uploads they carried.
  const [post] = useState(() => new ComposedPost());
  const fileInput = useRef<HTMLInputElement>(null);
  const previews = usePreviewUrls(files);
  const ids = {
    title: useId(),
    body: useId(),
    visibility: useId(),
    duration: useId(),
    durationLine: useId(),
    multipleLine: useId(),
    anonymousLine: useId(),
  };
  const poll = mode === 'poll';
  const publishable = isPublishable({ mode, body, fileCount: files.length, options });
  const repeated = poll && hasRepeatedOptions(options);

  const guardedClose = () => {
    if (!publishing) close();
  };
  const chooseMode = (next: ComposerMode) => {
    if (next !== 'media') setFiles([]);
    setMode(next);
  };
  const onFiles = (chosen: FileList | null) => {
    if (chosen === null || chosen.length === 0) return;
    const choice = addFiles(files, [...chosen]);
    if ('refused' in choice) toast.error(choice.refused);
    else setFiles(choice.files);
  };

  const submit = async (event: SubmitEvent<HTMLFormElement>) => {
    event.preventDefault();
    if (!publishable || publishing) return;
    setPublishing(true);
    try {
      await publishPost({
        mode,
        body,
        files: mode === 'media' ? files : [],
        visibility,
        options,
        allowsMultipleAnswers: multiple,
        isAnonymous: anonymous,
        durationSeconds: duration === '' ? null : Number(duration),
        post,
      });
    } catch (failure) {
      if (failure instanceof EarlierVersionPublished) {
        void refetchFeedAndReels(client);
        setEarlierPublished(true);
      } else {
        toast.error(errorMessage(failure));
      }
      setPublishing(false);
      return;
    }
    setEarlierPublished(false);
    void refetchFeedAndReels(client);
    toast.success(poll ? COMPOSER_TEXTS.pollPublished : COMPOSER_TEXTS.published);
    setPublishing(false);
    close();
  };

  return (
    <dialog
      ref={dialogRef}
      className="feed-dialog post-composer"
      aria-labelledby={ids.title}
      onCancel={(event) => {
        event.preventDefault();
        guardedClose();
      }}
      onClick={(event) => {
        if (event.target === event.currentTarget) guardedClose();
      }}
    >
      <form onSubmit={(event) => void submit(event)}>
        <header className="feed-dialog-header">
          <div>
            <p className="feed-dialog-eyebrow">{COMPOSER_TEXTS.eyebrow}</p>
            <h2 id={ids.title}>{COMPOSER_TEXTS.title}</h2>
          </div>
          <IconButton label={COMPOSER_TEXTS.close} onClick={guardedClose}>
            <X aria-hidden="true" />
          </IconButton>
        </header>
        <fieldset className="post-composer-fields" disabled={publishing}>
          <div className="post-composer-modes" role="group" aria-label={COMPOSER_TEXTS.modes}>
            {MODES.map(({ mode: entry, label, Icon }) => (
              <button
                key={entry}
                type="button"
                className="feed-chip"
                aria-pressed={entry === mode}
                onClick={() => {
                  chooseMode(entry);
                }}
              >
                <Icon aria-hidden="true" />
                {label}
              </button>
            ))}
          </div>
          <div className="post-composer-author">
            <Avatar
              src={viewer?.avatarUrl ?? null}
              name={viewer?.displayName ?? COMPOSER_TEXTS.unknownName}
              size="sm"
            />
            <span className="post-composer-name">
              {viewer?.displayName ?? COMPOSER_TEXTS.unknownName}
            </span>
            <label className="visually-hidden" htmlFor={ids.visibility}>
              {COMPOSER_TEXTS.visibility}
            </label>
            <select
              id={ids.visibility}
              className="feed-select"
              value={visibility}
              onChange={(event) => {
                setVisibility(event.target.value === 'FOLLOWERS' ? 'FOLLOWERS' : 'PUBLIC');
              }}
            >
              {VISIBILITIES.map((entry) => (
                <option key={entry.value} value={entry.value}>
                  {entry.label}
                </option>
              ))}
            </select>
          </div>
          <label className="visually-hidden" htmlFor={ids.body}>
            {poll ? COMPOSER_TEXTS.bodyPoll : COMPOSER_TEXTS.body}
          </label>
          <textarea
            id={ids.body}
            className="post-composer-body"
            {...{ [DIALOG_AUTOFOCUS_ATTRIBUTE]: '' }}
            value={body}
            maxLength={BODY_MAX_LENGTH}
            rows={poll ? 3 : 5}
            placeholder={
              poll
                ? COMPOSER_TEXTS.hintPoll
                : mode === 'media'
                  ? COMPOSER_TEXTS.hintMedia
                  : COMPOSER_TEXTS.hintPost
            }
            onChange={(event) => {
              setBody(event.target.value);
            }}
          />
          {mode === 'media' ? (
            <div className="post-composer-media">
              <input
                ref={fileInput}
                type="file"
                className="visually-hidden"
                tabIndex={-1}
                aria-hidden="true"
                accept={FILE_ACCEPT}
                multiple
                onChange={(event) => {
                  onFiles(event.target.files);
                  event.target.value = '';
                }}
              />
              {files.length === 0 ? (
                <button
                  type="button"
                  className="post-composer-choose"
                  onClick={() => fileInput.current?.click()}
                >
                  <ImagePlus aria-hidden="true" />
                  <span className="post-composer-choose-title">{COMPOSER_TEXTS.choose}</span>
                  <span className="post-composer-choose-line">{COMPOSER_TEXTS.chooseLine}</span>
                </button>
              ) : (
                <>
                  <ul
                    className={`post-composer-previews post-photos-${String(Math.min(files.length, 4))}`}
                  >
                    {files.map((file, index) => (
                      <li key={`${file.name}-${String(index)}`} className="post-composer-preview">
                        {isVideoFile(file) ? (
                          <video src={previews[index]} controls preload="metadata" />
                        ) : (
                          <img src={previews[index]} alt={file.name} />
                        )}
                        <IconButton
                          label={`${file.name}${COMPOSER_TEXTS.removeFile}`}
                          size="sm"
                          className="post-composer-remove"
                          onClick={() => {
                            setFiles((current) => current.filter((_, at) => at !== index));
                          }}
                        >
                          <X aria-hidden="true" />
                        </IconButton>
                      </li>
                    ))}
                  </ul>
                  <Button variant="ghost" onClick={() => fileInput.current?.click()}>
                    <Plus aria-hidden="true" />
                    {COMPOSER_TEXTS.chooseMore}
                  </Button>
                </>
              )}
            </div>
          ) : null}
          {poll ? (
            <section className="post-composer-poll" aria-label={COMPOSER_TEXTS.options}>
              <p className="post-composer-poll-head">
                <span>{COMPOSER_TEXTS.options}</span>
                <span>{`${String(options.length)}${COMPOSER_TEXTS.optionsOf}`}</span>
              </p>
              {options.map((option, index) => {
                const name = `${String(index + 1)}${COMPOSER_TEXTS.option}`;
                return (
                  <div key={index} className="post-composer-option">
                    <input
                      className="feed-input"
                      aria-label={name}
                      placeholder={name}
                      maxLength={POLL_OPTION_MAX_LENGTH}
                      value={option}
                      onChange={(event) => {
                        const text = event.target.value;
                        setOptions((current) =>
                          current.map((entry, at) => (at === index ? text : entry)),
                        );
                      }}
                    />
                    {options.length > POLL_OPTIONS_MIN ? (
                      <IconButton
                        label={COMPOSER_TEXTS.removeOption}
                        size="sm"
                        onClick={() => {
                          setOptions((current) => current.filter((_, at) => at !== index));
                        }}
                      >
                        <Trash2 aria-hidden="true" />
                      </IconButton>
                    ) : null}
                  </div>
                );
              })}
              {repeated ? (
                <p className="post-composer-error" role="alert">
                  {COMPOSER_TEXTS.repeated}
                </p>
              ) : null}
              {options.length < POLL_OPTIONS_MAX ? (
                <Button
                  variant="ghost"
                  onClick={() => {
                    setOptions((current) => [...current, '']);
                  }}
                >
                  <Plus aria-hidden="true" />
                  {COMPOSER_TEXTS.addOption}
                </Button>
              ) : null}
              <label className="post-composer-switch">
                <input
                  type="checkbox"
                  role="switch"
                  checked={multiple}
                  aria-describedby={ids.multipleLine}
                  onChange={(event) => {
                    setMultiple(event.target.checked);
                  }}
                />
                <span>{COMPOSER_TEXTS.multiple}</span>
                <span id={ids.multipleLine} className="post-composer-switch-line">
                  {COMPOSER_TEXTS.multipleLine}
                </span>
              </label>
              <label className="post-composer-switch">
                <input
                  type="checkbox"
                  role="switch"
                  checked={anonymous}
                  aria-describedby={ids.anonymousLine}
                  onChange={(event) => {
                    setAnonymous(event.target.checked);
                  }}
                />
                <span>{COMPOSER_TEXTS.anonymous}</span>
                <span id={ids.anonymousLine} className="post-composer-switch-line">
                  {COMPOSER_TEXTS.anonymousLine}
                </span>
              </label>
              <div className="post-composer-duration">
                <label htmlFor={ids.duration}>{COMPOSER_TEXTS.duration}</label>
                <span id={ids.durationLine} className="post-composer-switch-line">
                  {COMPOSER_TEXTS.durationLine}
                </span>
                <select
                  id={ids.duration}
                  className="feed-select"
                  aria-describedby={ids.durationLine}
                  value={duration}
                  onChange={(event) => {
                    const chosen = DURATION_CHOICES.find(
                      (entry) => entry.value === event.target.value,
                    );
                    setDuration(chosen?.value ?? '');
                  }}
                >
                  {DURATION_CHOICES.map((entry) => (
                    <option key={entry.value} value={entry.value}>
                      {entry.label}
                    </option>
                  ))}
                </select>
              </div>
            </section>
          ) : null}
        </fieldset>
        {earlierPublished ? (
          <p className="post-composer-note" role="status">
            {COMPOSER_TEXTS.earlierPublished}
          </p>
        ) : null}
        <footer className="post-composer-footer">
          <span className="post-composer-count">
            {`${countFormat.format(body.length)}${COMPOSER_TEXTS.bodyOf}`}
          </span>
          <Button type="submit" disabled={!publishable || publishing}>
            {publishing ? (
              <>
                <LoaderCircle className="feed-spinner" aria-hidden="true" />
                {COMPOSER_TEXTS.publishing}
              </>
            ) : (
              COMPOSER_TEXTS.publish
            )}
          </Button>
        </footer>
      </form>
    </dialog>
  );
}
