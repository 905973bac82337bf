import { Slot } from '@radix-ui/react-slot';
import type { ComponentPropsWithRef } from 'react';
import { joinClassNames } from './join-class-names';

export type ButtonVariant = 'primary' | 'secondary' | 'ghost' | 'danger';

export interface ButtonProps extends ComponentPropsWithRef<'button'> {
  readonly variant?: ButtonVariant;
  /** Renders the one child element in place of the button, with the button's classes and attributes. */
  readonly asChild?: boolean;
}

export function Button({
  variant = 'primary',
  asChild = false,
  type = 'button',
  className,
  ...rest
}: ButtonProps) {
  const classes = joinClassNames('button', `button-${variant}`, className);
  if (asChild) return <Slot className={classes} {...rest} />;
  return <button type={type} className={classes} {...rest} />;
}
