/** What the desk shows: one journal day or one keyword's notebook. */
export type View = { readonly kind: "journal"; readonly date: string } | { readonly kind: "notebook"; readonly slug: string };
