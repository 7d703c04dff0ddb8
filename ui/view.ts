/** A page of the journal: one day, or one keyword's notebook. */
export type PageView = { readonly kind: "journal"; readonly date: string } | { readonly kind: "notebook"; readonly slug: string };

/** What the desk shows: a page of the journal, or the results of the journal's search. */
export type View = PageView | { readonly kind: "search" };
