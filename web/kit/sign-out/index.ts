// Signing out on this computer, asked for by the title bar and the settings page alike.
export {
  SIGN_OUT_FAILED_TEXT,
  SIGN_OUT_LABEL,
  SIGN_OUT_TEXT,
  SIGN_OUT_TITLE,
  SignOutDialog,
  SIGNING_OUT_LABEL,
  type SignOutDialogProps,
} from './sign-out-dialog';
